/*
 * Fixes the access mode or file attribute for opening and creating, and hands each DOS result back
 * unchanged, so callers must test for a negative value before using a handle or position.
 */
#include "driver/file_services.h"

#include "platform/dos_services.h"

int16_t HandleOpen(const char* name) noexcept {
  return DosOpen(name, kAccessReadWriteDenyNone);
}

int16_t HandleOpenForReading(const char* name) noexcept {
  return DosOpen(name, kAccessReadDenyNone);
}

int16_t HandleCreate(const char* name) noexcept {
  return DosCreate(name, kAttrArchive);
}

int16_t HandleClose(int16_t handle) noexcept {
  return DosClose(handle);
}

int16_t HandleCommit(int16_t handle) noexcept {
  return DosCommitFile(handle);
}

int32_t HandleSeek(int16_t handle, int32_t position) noexcept {
  return DosSeek(handle, position);
}

namespace {
// Each call of TransferBuffer returns this same storage, so a chunk must be used up before the
// next one is read into it.
VELOMAR_TRANSFER_BUFFER_STORAGE BufferByte transferBuffer[kTransferBufferSize];
}

BufferByte* TransferBuffer() noexcept {
  return transferBuffer;
}
