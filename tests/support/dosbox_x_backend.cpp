// DOSBox-X compiled to WebAssembly, run by tests/web/run_dos_session.js under Node: the session's
// configuration, its settings and key steps in files of the work folder, the last screen read
// back from one.
#include <filesystem>
#include <string>
#include <vector>

#include "dos_machine/emulator_process.h"
#include "dos_machine/host_programs.h"
#include "support/dos_backend.h"
#include "support/dos_keys.h"
#include "support/dos_session.h"
#include "support/dosbox_config.h"
#include "support/host_files.h"

namespace {

// The keys as the runner types them: GLFW's key codes, those held together joined by "+", the
// chords separated by blanks.
std::string Chords(const std::string& keys) {
  std::string text;
  for (const std::vector<int>& chord : GlfwChords(keys)) {
    if (!text.empty()) text += ' ';
    for (size_t i = 0; i < chord.size(); ++i) text += (i > 0 ? "+" : "") + std::to_string(chord[i]);
  }
  return text;
}

class DosBoxX : public DosBackend {
 public:
  std::string Missing() const override {
    const bool there =
        !FindOnPath("node").empty() &&
        std::filesystem::exists(VELOMAR_SOURCE_DIR "/web/node_modules/emulators/package.json");
    return there ? "" : "DOSBox-X (node on PATH and web/node_modules, scripts/setup-debian.sh)";
  }
  std::string Shell() const override { return "Z:\\COMMAND.COM"; }
  std::string BatchStart(const DosSession& session, const DosRunOptions& options) const override {
    return DosBoxBatchStart(session, options);
  }
  DosRun Run(const DosSession& session, const DosRunOptions& options) const override {
    const auto& own = std::get<DosBoxXOptions>(options.emulator);
    WriteHostText(session.WorkPath("dosbox.conf"),
                  DosBoxConfiguration(options.display, own.settings));
    WriteHostText(session.WorkPath("session.txt"),
                  "emulator dosbox-x\ntimeout " + std::to_string(options.timeoutSeconds) +
                      "\nshell " + (options.exitAfterBatch ? "0" : "1") + "\nexit " +
                      Chords("EXIT{Enter}") +
                      "\nscrdump " VELOMAR_BINARY_DIR "/tests/dos/SCRDUMP.COM\n");
    std::string steps;
    for (const DosKeyStep& step : own.keySteps)
      steps += step.waitForText + "\t" + Chords(step.keys) + "\n";
    WriteHostText(session.WorkPath("keys.txt"), steps);
    std::error_code ignored;
    std::filesystem::remove(session.WorkPath("screen.txt"), ignored);
    // The runner has the batch's time limit; a margin on top for Node, the emulator's start
    // and learning the glyphs.
    const EmulatorRun ran = RunWithTimeLimit(
        {"node", VELOMAR_SOURCE_DIR "/tests/web/run_dos_session.js", session.work()},
        DosBoxEnvironment(session), session.WorkPath("runner.log"), options.timeoutSeconds + 60);
    // The runner ends by itself in any case; 0 says that the batch ended in time.
    DosRun run;
    run.started = ran.started;
    run.endedInTime = ran.endedInTime && ran.exitStatus == 0;
    run.exitStatus = ran.exitStatus;
    run.log = ran.log;
    run.screenText = ReadHostText(session.WorkPath("screen.txt"));
    return run;
  }
};

}  // namespace

const DosBackend& DosBoxXBackend() {
  static const DosBoxX backend;
  return backend;
}
