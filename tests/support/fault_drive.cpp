#include "support/fault_drive.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dos_machine/host_programs.h"
#include "support/built_programs.h"

namespace fs = std::filesystem;

namespace {

constexpr char kServer[] = "tests/velomar-fault-fs";
constexpr char kMountSource[] = "velomar-faults-";

// Guards against a server that hangs, not speed goals.
constexpr int kReadyMilliseconds = 20000;
constexpr int kEndSeconds = 10;

std::string Fusermount() {
  return FindOnPath("fusermount3");
}

bool RunsFusermount(const std::vector<std::string>& args) {
  const std::string program = Fusermount();
  if (program.empty()) return false;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A mount point as /proc/self/mountinfo writes it: blanks and backslashes as octal escapes.
std::string Unescaped(const std::string& field) {
  std::string text;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      text += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      text += field[i];
    }
  }
  return text;
}

// Mounts of this file system whose server has ended without unmounting (killed outright): the
// connection is dead and every call on them fails. Another test's live mount is never touched.
void SweepDeadMounts() {
  std::ifstream mounts("/proc/self/mountinfo");
  for (std::string line; std::getline(mounts, line);) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    size_t dash = 0;
    while (dash < words.size() && words[dash] != "-") ++dash;
    if (dash < 5 || dash + 2 >= words.size()) continue;
    const std::string& source = words[dash + 2];
    if (source.rfind(kMountSource, 0) != 0) continue;
    const pid_t pid = std::atoi(source.c_str() + sizeof kMountSource - 1);
    if (pid <= 0 || kill(pid, 0) == 0 || errno != ESRCH) continue;
    const std::string point = Unescaped(words[4]);
    struct stat info = {};
    if (stat(point.c_str(), &info) == 0 || errno != ENOTCONN) continue;
    RunsFusermount({"-u", "-z", point});
  }
}

bool Mounted(const std::string& point) {
  std::ifstream mounts("/proc/self/mountinfo");
  for (std::string line; std::getline(mounts, line);) {
    std::istringstream fields(line);
    std::string word;
    for (int i = 0; i < 5 && fields >> word; ++i) {
    }
    if (Unescaped(word) == point) return true;
  }
  return false;
}

// Waits for the child for at most seconds; true when it ended.
bool Reaped(pid_t child, int seconds) {
  const time_t limit = std::time(nullptr) + seconds;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child || (done < 0 && errno == ECHILD)) return true;
    if (std::time(nullptr) > limit) return false;
    usleep(5000);
  }
}

}  // namespace

std::string FaultDrive::Missing() {
  if (access("/dev/fuse", R_OK | W_OK) != 0) return "/dev/fuse";
  if (Fusermount().empty()) return "fusermount3 (Debian package fuse3)";
  if (!FirstMissingProgram({kServer}).empty()) {
    return BuiltProgram(kServer) + " (built where CMake finds libfuse3, package libfuse3-dev)";
  }
  return "";
}

FaultDrive::FaultDrive(const FaultPlan& plan) {
  backing_ = root_.Path("backing");
  mount_ = root_.Path("mount");
  fs::create_directories(backing_);
  fs::create_directories(mount_);
  if (const std::string missing = Missing(); !missing.empty()) {
    why_ = missing + " is missing";
    return;
  }
  SweepDeadMounts();
  const std::string server = BuiltProgram(kServer);
  const std::string log = root_.Path("faults.log");
  const std::string errors = root_.Path("server.err");
  std::ofstream(log).flush();
  int ready[2];
  if (pipe(ready) != 0) {
    why_ = "cannot make a pipe";
    return;
  }
  std::vector<std::string> args = {server, backing_, mount_, log, std::to_string(ready[1])};
  for (const std::string& fault : FaultPlanArguments(plan)) args.push_back(fault);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  server_ = fork();
  if (server_ == 0) {
    // Its own session, so that a signal to the test's process group leaves it to unmount; and
    // the end of the test process, however it comes, tells it to.
    setsid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    close(ready[0]);
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (err < 0 || in < 0 || dup2(err, 1) < 0 || dup2(err, 2) < 0 || dup2(in, 0) < 0) _exit(127);
    execv(server.c_str(), argv.data());
    _exit(127);
  }
  close(ready[1]);
  if (server_ < 0) {
    close(ready[0]);
    why_ = "cannot fork the server";
    return;
  }
  pollfd wait = {ready[0], POLLIN, 0};
  char byte = 0;
  const bool answered = poll(&wait, 1, kReadyMilliseconds) == 1 && read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  if (!answered) {
    Unmount();
    why_ = "velomar-fault-fs did not mount: " + ReadHostText(errors);
    return;
  }
  mounted_ = true;
}

FaultDrive::~FaultDrive() {
  Unmount();
}

void FaultDrive::Unmount() {
  if (server_ <= 0) return;
  // Unmounted, the server's loop ends and it exits. A mount still in use is detached at once
  // (what holds it then fails) and the server told to end.
  if (!Mounted(mount_) || !RunsFusermount({"-u", mount_})) {
    if (Mounted(mount_)) RunsFusermount({"-u", "-z", mount_});
    kill(server_, SIGTERM);
  }
  if (!Reaped(server_, kEndSeconds)) {
    kill(server_, SIGTERM);
    if (!Reaped(server_, kEndSeconds)) {
      kill(server_, SIGKILL);
      Reaped(server_, kEndSeconds);
    }
  }
  if (Mounted(mount_)) RunsFusermount({"-u", "-z", mount_});
  server_ = -1;
  mounted_ = false;
}

std::vector<std::string> FaultDrive::Injected() const {
  std::vector<std::string> lines;
  std::istringstream log(ReadHostText(root_.Path("faults.log")));
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}
