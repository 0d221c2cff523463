// Process and environment: the environment, running a program, the exit, the command tail and
// the program's own path.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos_services.h"
#include "platform/host/files/disk_sync.h"
#include "platform/host/files/host_drives.h"
#include "platform/host/host_process.h"
#include "platform/host/terminal/host_terminal.h"

extern char** environ;

namespace {

constexpr size_t kTailLimit = 126;  // what fits the command tail of a program's PSP

struct ProcessState {
  char commandTail[128] = {};
  char programPath[128] = {};
  ProcessExit* ending = nullptr;  // a harness's, which keeps its process running after an exit
};

ProcessState process;

void CopyCut(char* to, const char* from, size_t capacity) {
  const size_t length = std::strlen(from) < capacity - 1 ? std::strlen(from) : capacity - 1;
  std::memcpy(to, from, length);
  to[length] = '\0';
}

int16_t SpawnError(int error) {
  switch (error) {
    case ENOMEM:
    case EAGAIN:
    case E2BIG:
      return kDosInsufficientMemory;
    case EACCES:
    case EPERM:
      return kDosAccessDenied;
    default:  // ENOENT, ENOEXEC, ENOTDIR: the program cannot be started
      return kDosFileNotFound;
  }
}

// The program as a host path, as it stands; a relative one is taken from where the installer
// was started, not from the DOS directory the child runs in.
std::string HostProgramPath(const char* program) {
  std::string path = program;
  if (path[0] != '/') {
    char* here = getcwd(nullptr, 0);
    if (here != nullptr) path = std::string(here) + "/" + path;
    free(here);
  }
  return path;
}

// The words of a command tail, which become the child's arguments: split at blanks, up to the
// tail's end or its carriage return. No shell sees them, so ">NUL" is a word like any other.
std::vector<std::string> TailWords(const char* tail) {
  std::vector<std::string> words;
  for (const char* p = tail; *p != '\0' && *p != '\r';) {
    while (*p == ' ' || *p == '\t') ++p;
    const char* start = p;
    while (*p != '\0' && *p != '\r' && *p != ' ' && *p != '\t') ++p;
    if (p > start) words.emplace_back(start, p);
  }
  return words;
}

// How a child is spawned: in the directory held open as directory, with default signal handling
// and nothing blocked, whatever the terminal front end set up for the installer.
class SpawnSetup {
 public:
  explicit SpawnSetup(int directory) noexcept {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
    posix_spawn_file_actions_addfchdir_np(&actions_, directory);
    sigset_t defaults;
    sigset_t none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  const posix_spawn_file_actions_t* Actions() const { return &actions_; }
  const posix_spawnattr_t* Attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// While the child has the terminal, Ctrl-C and Ctrl-\ are its business, as with system(): the
// installer ignores them for as long as this lives, and then handles them as before.
class InterruptsLeftToChild {
 public:
  InterruptsLeftToChild() noexcept {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt_);
    sigaction(SIGQUIT, &ignore, &oldQuit_);
  }
  ~InterruptsLeftToChild() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGQUIT, &oldQuit_, nullptr);
  }
  InterruptsLeftToChild(const InterruptsLeftToChild&) = delete;
  InterruptsLeftToChild& operator=(const InterruptsLeftToChild&) = delete;

 private:
  struct sigaction oldInt_ = {};
  struct sigaction oldQuit_ = {};
};

// Spawns the program at path with argv and waits for it to end, the terminal handed to it
// meanwhile; posix_spawn's error, 0 when the program ran.
int SpawnAndWait(const std::string& path, char* const argv[], const SpawnSetup& setup) {
  HostSuspendTerminal();
  std::fflush(stdout);
  // A child may change anything: the names committed before are on the disk first (a failure
  // stays owed, for the reset).
  (void)HostPayFolderSyncs();
  pid_t child = 0;
  const int error =
      posix_spawn(&child, path.c_str(), setup.Actions(), setup.Attributes(), argv, environ);
  if (error == 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // What the child wrote, only a reset of whole file systems reaches.
    HostNoteChangesElsewhere();
  }
  HostResumeTerminal();
  return error;
}

}  // namespace

void HostSetCommandTail(int argc, char** argv) noexcept {
  // Words are separated by characters up to 20h, as in a PSP's tail. Each run of them becomes one
  // blank, so that however many there are, no word is cut off behind them.
  std::string tail;
  bool between = true;
  for (int i = 1; i < argc; ++i) {
    for (const char* p = argv[i]; *p != '\0'; ++p) {
      const bool blank = static_cast<unsigned char>(*p) <= 0x20;
      if (!blank && between) tail += ' ';
      if (!blank) tail += *p;
      between = blank;
    }
    between = true;
  }
  CopyCut(process.commandTail, tail.c_str(), sizeof process.commandTail);
}

void HostSetProgramPath(const char* dosPath) noexcept {
  CopyCut(process.programPath, dosPath, sizeof process.programPath);
}

void DosCommandLine(char* buffer128) noexcept {
  std::memcpy(buffer128, process.commandTail, sizeof process.commandTail);
}

void DosProgramPath(char* buffer128) noexcept {
  std::memcpy(buffer128, process.programPath, sizeof process.programPath);
}

bool DosGetEnv(const char* name, char* buffer, uint16_t capacity) noexcept {
  const char* value = std::getenv(name);
  if (value == nullptr) return false;
  if (capacity > 0) CopyCut(buffer, value, capacity);
  return true;
}

int16_t DosExec(const char* program, const char* commandTail) noexcept {
  if (program == nullptr || program[0] == '\0') return -kDosFileNotFound;
  const char* tail = commandTail != nullptr ? commandTail : "";
  // A longer tail cannot be passed on MS-DOS; running the command cut short could do harm.
  if (std::strlen(tail) > kTailLimit) return -kDosInvalidFunction;
  std::string path = HostProgramPath(program);
  // The child starts in the current directory itself, held open, wherever its name now leads.
  const int directory = HostCurrentFd(HostCurrentDrive());
  if (directory < 0) return -kDosPathNotFound;

  std::vector<std::string> words = TailWords(tail);
  std::vector<char*> argv;
  argv.push_back(path.data());
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const SpawnSetup setup(directory);
  const InterruptsLeftToChild interrupts;
  const int error = SpawnAndWait(path, argv.data(), setup);
  return error == 0 ? 0 : static_cast<int16_t>(-SpawnError(error));
}

int16_t DosExecShell(const char* commandTail) noexcept {
  // The host's environment holds a value of any length; it goes to the exec as it stands.
  const char* shell = std::getenv("COMSPEC");
  if (shell == nullptr || shell[0] == '\0') return -kDosFileNotFound;
  return DosExec(shell, commandTail);
}

void HostResetProcess() noexcept {
  process.commandTail[0] = '\0';
  process.programPath[0] = '\0';
}

ProcessExit* HostSetProcessExit(ProcessExit* ending) noexcept {
  ProcessExit* const before = process.ending;
  process.ending = ending;
  return before;
}

void DosExit(uint8_t code) noexcept {
  HostRestoreTerminal();
  std::fflush(stdout);
  if (process.ending != nullptr) process.ending->Exit(code);
  std::exit(code);
}
