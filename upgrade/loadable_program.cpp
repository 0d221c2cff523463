#include "upgrade/loadable_program.h"

#include "driver/file_services.h"

namespace {

// The part of the MZ header that says how long the load image is: the signature, the bytes in
// the last 512-byte page (0 for a full one), the pages, and the header's paragraphs.
constexpr uint16_t kHeaderBytes = 10;
// What a .COM program may take of its 64 KB segment beside the program segment prefix.
constexpr int32_t kMaxComLength = 0xFF00;

uint16_t Word(const uint8_t* bytes, int at) noexcept {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Whether the file holds a byte at offset.
bool Reaches(int16_t handle, int32_t offset) noexcept {
  uint8_t byte;
  return HandleSeek(handle, offset) >= 0 && HandleRead(handle, 1, &byte) == 1;
}

}  // namespace

bool IsLoadableProgram(const char* name) noexcept {
  const int16_t handle = HandleOpenForReading(name);
  if (handle < 0) return false;
  uint8_t header[kHeaderBytes] = {};
  const uint16_t n = HandleRead(handle, kHeaderBytes, header);
  const uint16_t signature = Word(header, 0);
  bool loadable = false;
  if (n == kHeaderBytes && (signature == 0x5A4D || signature == 0x4D5A)) {  // "MZ" or "ZM"
    const uint16_t lastPage = Word(header, 2);
    const uint16_t pages = Word(header, 4);
    const int32_t image = int32_t{pages} * 512 - (lastPage != 0 ? 512 - lastPage : 0);
    loadable = pages != 0 && lastPage < 512 && int32_t{Word(header, 8)} * 16 <= image &&
               Reaches(handle, image - 1);
  } else {
    for (uint16_t i = 0; i < n; ++i)
      if (header[i] != 0) loadable = true;
    loadable = loadable && !Reaches(handle, kMaxComLength);
  }
  (void)HandleClose(handle);  // only read
  return loadable;
}
