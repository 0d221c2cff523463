// Thin wrappers of the MS-DOS handle calls, and the one buffer of every chunked transfer.
#pragma once

#include <cstdint>

#include "platform/far_blocks.h"

// Read and write access, deny none. The handle, or minus the DOS error code.
[[nodiscard]] int16_t HandleOpen(const char* name) noexcept;
// Read access only: for the release file and the distribution archive, which are never written.
[[nodiscard]] int16_t HandleOpenForReading(const char* name) noexcept;
// Creates with the archive attribute; an existing file is truncated.
[[nodiscard]] int16_t HandleCreate(const char* name) noexcept;
// 0 or minus the DOS error. A close that fails may have lost what was written before it (a
// network drive reports a write it could not make only here), so a file written out counts it
// as a failed write; a file only read has nothing to lose.
[[nodiscard]] int16_t HandleClose(int16_t handle) noexcept;
// Commits an open file to the disk (platform DosCommitFile): 0 or minus the DOS error.
[[nodiscard]] int16_t HandleCommit(int16_t handle) noexcept;
// The new position, or minus the DOS error code when it could not be set: a read that follows
// would then read from wherever the file stood.
[[nodiscard]] int32_t HandleSeek(int16_t handle, int32_t position) noexcept;
// The count transferred; 0 when MS-DOS reports an error. A read that fails thus reads as one at
// the end of the file, and every caller treats the two alike: a short header refuses the
// release, the remembered directories end where reading stops, and extraction and the integrity
// test count the bytes that came.
[[nodiscard]] uint16_t HandleRead(int16_t handle, uint16_t count, void* buffer) noexcept;
[[nodiscard]] uint16_t HandleWrite(int16_t handle, uint16_t count, const void* buffer) noexcept;
#if defined(VELOMAR_DOS)
// The same into and out of the blocks that have segments of their own.
[[nodiscard]] uint16_t HandleRead(int16_t handle, uint16_t count, HeaderByte* buffer) noexcept;
[[nodiscard]] uint16_t HandleRead(int16_t handle, uint16_t count, BufferByte* buffer) noexcept;
[[nodiscard]] uint16_t HandleWrite(int16_t handle, uint16_t count,
                                   const BufferByte* buffer) noexcept;
#endif

constexpr uint16_t kTransferBufferSize = 16384;
// The one 16,384-byte buffer that extraction and the integrity test share.
BufferByte* TransferBuffer() noexcept;
