// DOSBox 0.74, headless: the drive folder mounted as C:, RUN.BAT called, the program killed at the
// time limit.
#include <string>
#include <vector>

#include "dos_machine/emulator_process.h"
#include "support/dos_backend.h"
#include "support/dos_session.h"
#include "support/dosbox_config.h"
#include "support/host_files.h"

namespace {

class DosBox : public DosBackend {
 public:
  std::string Missing() const override {
    return DosBoxAvailable() ? "" : "DOSBox (dosbox on PATH, Debian package dosbox)";
  }
  std::string Shell() const override { return "Z:\\COMMAND.COM"; }
  std::string BatchStart(const DosSession& session, const DosRunOptions& options) const override {
    return DosBoxBatchStart(session, options);
  }
  DosRun Run(const DosSession& session, const DosRunOptions& options) const override {
    // std::get throws std::bad_variant_access when the options hold another emulator's
    // alternative, so this backend may only be run with DosBoxOptions.
    const auto& own = std::get<DosBoxOptions>(options.emulator);
    const std::string config = session.WorkPath("dosbox.conf");
    WriteHostText(config, DosBoxConfiguration(options.display, own.settings));
    // DOSBox runs the -c commands in the order given: C: has to be mounted before it can be made
    // current. Without "call", control would pass to RUN.BAT for good and a following "exit" would
    // not run.
    std::vector<std::string> args = {
        "dosbox", "-conf", config, "-c",          "mount c \"" + session.drive() + "\"",
        "-c",     "c:",    "-c",   "call RUN.BAT"};
    if (options.exitAfterBatch) args.insert(args.end(), {"-c", "exit"});
    const EmulatorRun ran = RunWithTimeLimit(
        args, DosBoxEnvironment(session), session.WorkPath("dosbox.log"), options.timeoutSeconds);
    // Only these four fields are filled in; screenText, which the DOSBox-X backend reads from a
    // file, keeps its default here.
    DosRun run;
    run.started = ran.started;
    run.endedInTime = ran.endedInTime;
    run.exitStatus = ran.exitStatus;
    run.log = ran.log;
    return run;
  }
};

}  // namespace

const DosBackend& DosBoxBackend() {
  // Built on the first call and kept until the program ends, so callers may hold the reference;
  // the class has no data members for runs to share.
  static const DosBox backend;
  return backend;
}
