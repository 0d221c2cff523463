// The MS-DOS program: after the start-up code in real_mode.S, the memory block is cut down to
// what the program holds (code, data and stack; the two large blocks are allocated apart), the
// installer takes the console and runs.
#include "driver/installer_main.h"
#include "platform/bios.h"
#include "platform/dos/console_ownership.h"
#include "platform/dos/real_mode.h"
#include "platform/video.h"

extern "C" [[noreturn]] void DosMain() noexcept {
  Interrupt(0x21, 0x4A00, ProgramParagraphs);
  TakeConsole();
  // Until the installer has looked at the display, video memory is where the current mode shows
  // it: what it writes before then (a refusal of parameters) must be seen on a monochrome
  // adapter too, which has no memory at B800h.
  VideoSelectSegment(BiosVideoMode() == 7);
  InstallerMain();
}
