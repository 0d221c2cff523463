#include "driver/file_services.h"

#include "platform/dos.h"

int16_t HandleOpen(const char* name) noexcept { return DosOpen(name, kAccessReadWriteDenyNone); }

int16_t HandleOpenForReading(const char* name) noexcept {
  return DosOpen(name, kAccessReadDenyNone);
}

int16_t HandleCreate(const char* name) noexcept { return DosCreate(name, kAttrArchive); }

void HandleClose(int16_t handle) noexcept { (void)DosClose(handle); }

void HandleSeek(int16_t handle, int32_t position) noexcept { (void)DosSeek(handle, position); }

uint16_t HandleRead(int16_t handle, uint16_t count, void* buffer) noexcept {
  const int32_t n = DosRead(handle, count, buffer);
  return n < 0 ? 0 : static_cast<uint16_t>(n);
}

uint16_t HandleWrite(int16_t handle, uint16_t count, const void* buffer) noexcept {
  const int32_t n = DosWrite(handle, count, buffer);
  return n < 0 ? 0 : static_cast<uint16_t>(n);
}

namespace {
uint8_t transferBuffer[kTransferBufferSize];
}

uint8_t* TransferBuffer() noexcept { return transferBuffer; }
