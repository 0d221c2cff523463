// The memory that the MS-DOS installer holds while the programs of an upgrade run (goal: at
// most 65,536 bytes: its program segment prefix, environment, program and data), measured under
// DOSBox and, where VELOMAR_FREEDOS_FLOPPY names the diskette, under FreeDOS, through the DOS
// test harness (tests/support/dos_session.h). MEMPROBE (bench/dos/memprobe.s) stands in for the old
// VL and for PKZIP and notes the largest free block of memory, which DOS gives it: once from
// COMMAND /C at the prompt, then from the installer's COMMAND /C of the export and the backup.
// The installer's share is the difference, as both have the same shell below them.
// Run by bench/run_dos_memory_bench.sh.
#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "screen/banner_texts.h"
#include "screen/title_screen.h"
#include "support/dos_session.h"
#include "support/release_fixture.h"

namespace {

const std::string kBin = VELOMAR_BINARY_DIR;

// The largest free block (bytes) by the probe's first word, or an empty map when it never ran.
std::map<std::string, long> Measure(DosEmulator emulator, const std::string& release) {
  DosSession dos;
  dos.Write("INSTALL/VL2208SL.EXE", ReadHostText(release));
  dos.Write("INSTALL/VELOMAR.INS", "C:\\INSTALL\r\nC:\\VELOMAR\r\n");
  const std::string probe = ReadHostText(kBin + "/bench/dos/MEMPROBE.COM");
  dos.Write("TOOLS/PKZIP.EXE", probe);
  dos.Write("VELOMAR/VL.EXE", probe);  // the old installation
  DosRunOptions options{DosEmulatorOptions(emulator)};
  const std::string shell = DosShell(emulator);
  std::vector<std::string> batch = {"set PATH=" + shell.substr(0, shell.rfind('\\') + 1) +
                                    ";C:\\TOOLS"};
  // Esc at the archive's directory (no test), F10 at the install directory, which it holds:
  // typed by KEYFEED under DOSBox (resident below both probes alike), from QEMU under FreeDOS.
  if (emulator == DosEmulator::kDosBox) {
    dos.CopyProgram("KEYFEED.COM");
    dos.WriteKeyScript("KEYS.BIN", "{Enter}agree{Enter}{Esc}{F10}");
    batch.push_back("C:\\KEYFEED C:\\KEYS.BIN");
  } else {
    // The title waits once the banner's last line, held scrambled, is there.
    const Text banner = UnscrambleText(StoredSecondExtraLine(), BannerKey2);
    FreeDosOptions freeDos;
    freeDos.keySteps = {{std::string(banner.Asciiz(), banner.length), "{Enter}"},
                        {"Type \"AGREE\" if you understand", "agree{Enter}"},
                        {"C:\\INSTALL", "{Esc}"},
                        {"Velomar will be installed in the specified directory.", "{F10}"}};
    options.emulator = freeDos;
  }
  batch.insert(batch.end(), {shell + " /C PKZIP PROMPT", "cd \\INSTALL", "VL2208SL", "cd \\"});
  const DosRun run = dos.Run(batch, options);
  std::map<std::string, long> free;
  if (!run.endedInTime || !dos.Exists("VELOMAR/VLHELP.IDX")) {
    std::fprintf(stderr, "%s: the upgrade did not complete\n%s\n", DosEmulatorName(emulator),
                 run.log.c_str());
    return free;
  }
  std::istringstream lines(dos.Read("MEMORY.TXT"));
  std::string word;
  long paragraphs = 0;
  while (lines >> word >> paragraphs) free[word] = paragraphs * 16;
  return free;
}

}  // namespace

int main() {
  TempFolder folder;
  const std::string release =
      BuildTestRelease(folder.path(), Release2208Sizes(), kBin + "/dos/VLINSTAL.EXE");
  if (release.empty()) {
    std::fprintf(stderr, "the release could not be built\n");
    return 1;
  }
  int measured = 0;
  for (const DosEmulator emulator : {DosEmulator::kDosBox, DosEmulator::kFreeDos}) {
    bool required = false;
    const std::string missing = MissingForDosTest(emulator, {}, &required);
    if (!missing.empty()) {
      std::printf("%s: not here (%s is missing)\n", DosEmulatorName(emulator), missing.c_str());
      continue;
    }
    const std::map<std::string, long> free = Measure(emulator, release);
    if (!free.contains("PROMPT") || !free.contains("EXPORT") || !free.contains("OLD-CFG.ZIP")) {
      std::fprintf(stderr, "%s: the probe did not run at the prompt, the export and the backup\n",
                   DosEmulatorName(emulator));
      return 1;
    }
    long held = 0;
    for (const auto& [run, bytes] : free)
      if (run != "PROMPT") held = std::max(held, free.at("PROMPT") - bytes);
    std::printf(
        "%s: largest free block in COMMAND /C at the prompt %ld bytes, in the export %ld, in the "
        "backup %ld\n  held by the installer while they run: %ld bytes (%.1f KB), %.3f of the "
        "goal of 65,536 (%s)\n",
        DosEmulatorName(emulator), free.at("PROMPT"), free.at("EXPORT"), free.at("OLD-CFG.ZIP"),
        held, held / 1024.0, held / 65536.0, held <= 65536 ? "met" : "not met");
    ++measured;
  }
  return measured > 0 ? 0 : 1;
}
