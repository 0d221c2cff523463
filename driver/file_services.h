// Thin wrappers of the MS-DOS handle calls, and the one buffer of every chunked transfer.
#pragma once

#include <cstdint>

#include "platform/far_blocks.h"

// Read and write access, deny none. The handle, or minus the DOS error code.
int16_t HandleOpen(const char* name) noexcept;
// Read access only: for the release file and the distribution archive, which are never written.
int16_t HandleOpenForReading(const char* name) noexcept;
// Creates with the archive attribute; an existing file is truncated.
int16_t HandleCreate(const char* name) noexcept;
void HandleClose(int16_t handle) noexcept;
void HandleSeek(int16_t handle, int32_t position) noexcept;
// The count transferred; 0 when MS-DOS reports an error.
uint16_t HandleRead(int16_t handle, uint16_t count, void* buffer) noexcept;
uint16_t HandleWrite(int16_t handle, uint16_t count, const void* buffer) noexcept;
#if defined(VELOMAR_DOS)
// The same into and out of the blocks that have segments of their own.
uint16_t HandleRead(int16_t handle, uint16_t count, HeaderByte* buffer) noexcept;
uint16_t HandleRead(int16_t handle, uint16_t count, BufferByte* buffer) noexcept;
uint16_t HandleWrite(int16_t handle, uint16_t count, const BufferByte* buffer) noexcept;
#endif

constexpr uint16_t kTransferBufferSize = 16384;
// The one 16,384-byte buffer that extraction and the integrity test share.
BufferByte* TransferBuffer() noexcept;
