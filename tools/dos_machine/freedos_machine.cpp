#include "dos_machine/freedos_machine.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "dos_machine/emulator_process.h"
#include "dos_machine/machine_files.h"
#include "dos_machine/qmp_client.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A start takes well under a second, a few on a busy host; one that has not reached the shell by
// then has hung (see StartedAgainAfterAHang), and starting again costs no more than a start.
// About one start in fifteen hangs here, so a run may start a few times.
constexpr int kBootSeconds = 4;
constexpr int kMostStarts = 4;

// The drives, as the BIOS numbers them. Drive A: is a 1.44 MB one, B: a 2.88 MB one (its
// diskette has room for a release); without a drive B: the BIOS reports one drive.
std::vector<std::string> DriveArguments(const FreeDosMachine& machine) {
  std::vector<std::string> args = {
      "-global", "isa-fdc.fdtypeA=144", "-global",
      machine.driveB == FreeDosDriveB::kNone ? "isa-fdc.fdtypeB=none" : "isa-fdc.fdtypeB=288"};
  args.insert(args.end(), {"-drive", RawImage(machine.floppyA) + ",if=floppy,index=0"});
  args.insert(args.end(), {"-drive", machine.diskC + ",if=ide,index=0"});
  if (!machine.diskD.empty())
    args.insert(args.end(), {"-drive", RawImage(machine.diskD) + ",if=ide,index=1"});
  if (machine.driveB == FreeDosDriveB::kEmptyDrive)
    args.insert(args.end(), {"-drive", "if=floppy,index=1"});
  else if (machine.driveB == FreeDosDriveB::kDiskette)
    args.insert(args.end(),
                {"-drive", RawImage(machine.disketteB) + ",if=floppy,index=1,readonly=on"});
  return args;
}

// Software emulation (KVM hung the boot), no window, a VGA, 16 MB. A reset, ENDVM's, stops the
// machine rather than booting it again.
std::vector<std::string> HeadlessArguments(const FreeDosMachine& machine) {
  std::vector<std::string> args = {"qemu-system-i386", "-accel", "tcg", "-display", "none"};
  args.insert(args.end(), {"-nodefaults", "-vga", "std", "-m", "16", "-boot", "a"});
  args.insert(args.end(), {"-action", "reboot=shutdown,shutdown=pause"});
  args.insert(args.end(), {"-qmp", "unix:" + machine.work + "/qmp.sock,server=on,wait=off"});
  const std::vector<std::string> drives = DriveArguments(machine);
  args.insert(args.end(), drives.begin(), drives.end());
  return args;
}

// Types the keys of a step, each held 30 ms with a pause after it, so that the keyboard
// controller's queue never overflows whatever the guest is doing.
void TypeKeys(QmpClient& qmp, const std::vector<std::string>& keys, std::string* log) {
  for (const std::string& key : keys) {
    const std::string said = qmp.Human("sendkey " + key + " 30");
    if (!said.empty()) *log += "sendkey " + key + ": " + said + "\n";
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
}

std::string Rows(const GuestScreen& screen) {
  std::string text;
  for (int row = 0; row < 25; ++row) text += screen.TrimmedRow(row) + "\n";
  return text;
}

// One QEMU of a run: its process, its QMP connection and its time limits.
class Qemu {
 public:
  Qemu(const FreeDosMachine& machine, int timeoutSeconds)
      : machine_(machine), timeoutSeconds_(timeoutSeconds) {}

  // Starts QEMU anew, with the whole time limit again.
  bool Start() {
    process_ = std::make_unique<EmulatorProcess>();
    qmp_ = std::make_unique<QmpClient>();
    std::error_code ignored;
    fs::remove(machine_.work + "/qmp.sock", ignored);
    deadline_ = Clock::now() + std::chrono::seconds(timeoutSeconds_);
    bootDeadline_ = Clock::now() + std::chrono::seconds(kBootSeconds);
    return process_->Start(HeadlessArguments(machine_), EnvironmentWithout({}), LogFile()) &&
           qmp_->Connect(machine_.work + "/qmp.sock", deadline_, *process_);
  }
  bool Going() { return Clock::now() < deadline_ && !process_->Ended(); }
  bool PastBootTime() const { return Clock::now() > bootDeadline_; }
  bool Stopped() {
    return qmp_->Execute("query-status").find("\"running\": false") != std::string::npos;
  }
  bool Read(GuestScreen* screen) { return ReadGuestScreen(*qmp_, machine_.work, screen); }
  // The 16 bytes of the BIOS's intra-application area (0000:04F0h).
  std::string Mark() {
    const std::string file = machine_.work + "/ica.bin";
    qmp_->SaveMemory(0x4F0, 16, file);
    return ReadWholeFile(file);
  }
  QmpClient& qmp() { return *qmp_; }
  EmulatorProcess* process() { return process_.get(); }
  // Asks QEMU to quit, and makes sure that it has.
  void Quit() {
    qmp_->Execute("quit");
    int status = 0;
    process_->WaitUntil(Clock::now() + std::chrono::seconds(5), &status);
    process_->Kill();
  }
  std::string LogFile() const { return machine_.work + "/qemu.log"; }

 private:
  const FreeDosMachine& machine_;
  const int timeoutSeconds_;
  std::unique_ptr<EmulatorProcess> process_;
  std::unique_ptr<QmpClient> qmp_;
  Clock::time_point deadline_, bootDeadline_;
};

// Now and then, on a busy host, the kernel's start hangs at its probe of the disks ("-
// InitDisk"), before anything of the session has run. A screen that still shows the BIOS's first
// line and no banner of the shell kBootSeconds after the start is such a hang: until the shell
// starts, nothing but the BIOS and the kernel has run, and nothing has written to the drives.
// The machine then starts once more from the same images. True when it was started again.
bool StartedAgainAfterAHang(Qemu& qemu, FreeDosRun* run, std::string* notes) {
  GuestScreen screen;
  if (!qemu.Read(&screen) || screen.TrimmedRow(0).rfind("SeaBIOS", 0) != 0 ||
      screen.Shows("FreeCom version"))
    return false;
  *notes += "the kernel's start hung, the machine started again:\n" + Rows(screen);
  qemu.process()->Kill();
  run->started = qemu.Start();
  return true;
}

// Watches the machine until it stops, ends or runs out of time, typing the steps.
void Watch(Qemu& qemu, const std::vector<GuestKeyStep>& steps, FreeDosRun* run,
           std::string* notes) {
  int starts = 1;
  bool bootChecked = false;
  size_t step = 0;
  while (run->started && qemu.Going()) {
    run->stopped = qemu.Stopped();
    if (run->stopped) break;
    if (!bootChecked && qemu.PastBootTime()) {
      if (starts < kMostStarts && StartedAgainAfterAHang(qemu, run, notes)) {
        ++starts;
        continue;
      }
      bootChecked = true;
    }
    GuestScreen screen;
    if (step < steps.size() && qemu.Read(&screen) && screen.Shows(steps[step].waitFor)) {
      run->stepScreens.push_back(screen);
      TypeKeys(qemu.qmp(), steps[step].keys, notes);
      ++step;
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
}

}  // namespace

std::string RawImage(const std::string& image) {
  return "file=" + image + ",format=raw";
}

std::string BadSectorImage(const std::string& image, int64_t sector, const std::string& work) {
  const std::string config = work + "/blkdebug.cfg";
  std::ofstream(config) << "[inject-error]\nevent = \"read_aio\"\nerrno = \"5\"\nsector = \""
                        << sector << "\"\n";
  return "driver=raw,file.driver=blkdebug,file.config=" + config + ",file.image.filename=" + image;
}

bool EndedByEndvm(const FreeDosRun& run) {
  return run.mark.rfind("ENDVM", 0) == 0;
}

FreeDosRun RunFreeDos(const FreeDosMachine& machine, const std::vector<GuestKeyStep>& steps,
                      int timeoutSeconds) {
  FreeDosRun run;
  Qemu qemu(machine, timeoutSeconds);
  std::string notes;
  run.started = qemu.Start();
  Watch(qemu, steps, &run, &notes);
  if (run.started && !qemu.process()->Ended()) {
    run.screenRead = qemu.Read(&run.screen);
    if (run.stopped) run.mark = qemu.Mark();
    qemu.Quit();
  }
  run.log = ReadWholeFile(qemu.LogFile()) + qemu.process()->error() + notes;
  return run;
}

int RunFreeDosOnTerminal(const FreeDosMachine& machine) {
  std::vector<std::string> args = {
      "qemu-system-i386", "-accel", "tcg", "-display", "curses", "-m", "16", "-boot", "a"};
  args.insert(args.end(), {"-drive", RawImage(machine.floppyA) + ",if=floppy,index=0"});
  args.insert(args.end(), {"-drive", machine.diskC + ",if=ide,index=0"});
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Ctrl-C and the other keys that signal on the terminal are the guest's: they must not end this
  // process before the disk is read back.
  struct sigaction ignore = {}, oldInt = {}, oldQuit = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  const pid_t child = fork();
  if (child == 0) {
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  const bool waited = child > 0 && waitpid(child, &status, 0) == child;
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  if (!waited) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
