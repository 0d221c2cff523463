// The installer's two large blocks, the HeaderBlock (46,425 bytes) and the transfer buffer
// (16,384 bytes), do not fit beside the code, data and stack in one 64 KB real-mode segment. On
// MS-DOS each lives in a segment of its own, reached through a segment register of its own (GS
// and FS), and these byte types say so to the compiler; on the host they are plain bytes. Only
// code that works on those blocks names them.
//
// On MS-DOS each block is memory that MS-DOS allocates (function 48h) while the installer needs
// it and gets back (function 49h) when it does not, so that the programs started through the
// command shell find all the rest: the HeaderBlock lives through start-up only, the transfer
// buffer is given back while those programs run. On the host both are static and always there.
#pragma once

#include <cstdint>

#if defined(VELOMAR_DOS)
typedef __attribute__((address_space(256))) uint8_t HeaderByte;  // GS
typedef __attribute__((address_space(257))) uint8_t BufferByte;  // FS
// Four bytes of the transfer buffer at once, at an offset that is a multiple of 4.
typedef __attribute__((address_space(257), may_alias)) uint32_t BufferWord;
// Where the definitions go: the MS-DOS linker script gives each section a segment of its own.
#define VELOMAR_HEADER_BLOCK_STORAGE __attribute__((section(".far_header")))
#define VELOMAR_TRANSFER_BUFFER_STORAGE __attribute__((section(".far_buffer")))
#else
typedef uint8_t HeaderByte;
typedef uint8_t BufferByte;
typedef __attribute__((may_alias)) uint32_t BufferWord;
#define VELOMAR_HEADER_BLOCK_STORAGE
#define VELOMAR_TRANSFER_BUFFER_STORAGE
#endif

// False when MS-DOS has no free block that large; nothing is then allocated.
[[nodiscard]] bool AllocateHeaderBlock() noexcept;
void FreeHeaderBlock() noexcept;
[[nodiscard]] bool AllocateTransferBuffer() noexcept;
void FreeTransferBuffer() noexcept;
