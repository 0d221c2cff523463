#include "driver/file_services.h"

#include "platform/dos_services.h"

int16_t HandleOpen(const char* name) noexcept { return DosOpen(name, kAccessReadWriteDenyNone); }

int16_t HandleOpenForReading(const char* name) noexcept {
  return DosOpen(name, kAccessReadDenyNone);
}

int16_t HandleCreate(const char* name) noexcept { return DosCreate(name, kAttrArchive); }

int16_t HandleClose(int16_t handle) noexcept { return DosClose(handle); }

int16_t HandleCommit(int16_t handle) noexcept { return DosCommitFile(handle); }

int32_t HandleSeek(int16_t handle, int32_t position) noexcept { return DosSeek(handle, position); }

namespace {
uint16_t Transferred(int32_t n) noexcept { return n < 0 ? 0 : static_cast<uint16_t>(n); }
}  // namespace

uint16_t HandleRead(int16_t handle, uint16_t count, void* buffer) noexcept {
  return Transferred(DosRead(handle, count, buffer));
}

uint16_t HandleWrite(int16_t handle, uint16_t count, const void* buffer) noexcept {
  return Transferred(DosWrite(handle, count, buffer));
}

#if defined(VELOMAR_DOS)
uint16_t HandleRead(int16_t handle, uint16_t count, HeaderByte* buffer) noexcept {
  return Transferred(DosRead(handle, count, buffer));
}

uint16_t HandleRead(int16_t handle, uint16_t count, BufferByte* buffer) noexcept {
  return Transferred(DosRead(handle, count, buffer));
}

uint16_t HandleWrite(int16_t handle, uint16_t count, const BufferByte* buffer) noexcept {
  return Transferred(DosWrite(handle, count, buffer));
}
#endif

namespace {
VELOMAR_TRANSFER_BUFFER_STORAGE BufferByte transferBuffer[kTransferBufferSize];
}

BufferByte* TransferBuffer() noexcept { return transferBuffer; }
