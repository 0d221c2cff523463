// Thin wrappers of the MS-DOS handle calls, and the one buffer of every chunked transfer.
#pragma once

#include <cstdint>

#include "platform/dos_services.h"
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
// DosRead's or DosWrite's result as HandleRead and HandleWrite give it.
[[nodiscard]] inline uint16_t TransferredCount(int32_t result) noexcept {
  return result < 0 ? 0 : static_cast<uint16_t>(result);
}
// The count transferred; 0 when MS-DOS reports an error. A read that fails thus reads as one at
// the end of the file, and every caller treats the two alike: a short header refuses the
// release, the remembered directories end where reading stops, and extraction and the integrity
// test count the bytes that came. Into and out of any buffer, the blocks with segments of their
// own among them: DosRead and DosWrite take each kind (platform/far_blocks.h).
template <typename Byte>
[[nodiscard]] uint16_t HandleRead(int16_t handle, uint16_t count, Byte* buffer) noexcept {
  return TransferredCount(DosRead(handle, count, buffer));
}
template <typename Byte>
[[nodiscard]] uint16_t HandleWrite(int16_t handle, uint16_t count, const Byte* buffer) noexcept {
  return TransferredCount(DosWrite(handle, count, buffer));
}

constexpr uint16_t kTransferBufferSize = 16384;
// The one 16,384-byte buffer that extraction and the integrity test share.
BufferByte* TransferBuffer() noexcept;
