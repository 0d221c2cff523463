#include "upgrade/loadable_program.h"

#include "driver/file_services.h"
#include "platform/dos_services.h"

namespace {

// The part of the MZ header that says how long the load image is: the signature, the bytes in
// the last 512-byte page (0 for a full one), the pages, and the header's paragraphs.
constexpr uint16_t kHeaderBytes = 10;
// What a .COM program may take of its 64 KB segment beside the program segment prefix.
constexpr int32_t kMaxComLength = 0xFF00;

uint16_t Word(const uint8_t* bytes, int at) noexcept {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

}  // namespace

bool IsLoadableProgram(const char* name) noexcept {
  DosFindRecord found;
  if (DosFindFirst(name, kAttrArchive, &found) != 0) return false;
  const int16_t handle = HandleOpenForReading(name);
  if (handle < 0) return false;
  uint8_t header[kHeaderBytes] = {};
  const uint16_t n = HandleRead(handle, kHeaderBytes, header);
  (void)HandleClose(handle);  // only read
  const int32_t size = found.size;
  const uint16_t signature = Word(header, 0);
  if (n == kHeaderBytes && (signature == 0x5A4D || signature == 0x4D5A)) {  // "MZ" or "ZM"
    const uint16_t lastPage = Word(header, 2);
    const uint16_t pages = Word(header, 4);
    const int32_t image = int32_t{pages} * 512 - (lastPage != 0 ? 512 - lastPage : 0);
    return pages != 0 && lastPage < 512 && image <= size && int32_t{Word(header, 8)} * 16 <= image;
  }
  if (size < 1 || size > kMaxComLength) return false;
  for (uint16_t i = 0; i < n; ++i)
    if (header[i] != 0) return true;
  return false;
}
