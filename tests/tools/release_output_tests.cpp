// What velomar-release writes to, by what the name it is given names (build's -o OUT, stamp's
// ZIP): a regular file replaced whole, a link followed, a FIFO or device written through or
// refused, "-" as standard output. The real tool on real files, links, FIFOs and device nodes of
// a temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dos_machine/host_programs.h"
#include "payload/release_layout.h"
#include "support/release_fixture.h"
#include "support/test_cases.h"

namespace {

namespace fs = std::filesystem;

const std::string kTool = VELOMAR_BINARY_DIR "/tools/velomar-release";

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

struct stat LinkStatus(const std::string& path) {
  struct stat status = {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

// A character device node like /dev/NAME (major 1, minor) made in folder, where this user may
// make one and the folder's file system lets it be opened; /dev/NAME itself otherwise.
std::string CharacterDevice(const std::string& folder, const std::string& name, unsigned minor) {
  struct statvfs mount = {};
  const std::string path = folder + "/" + name;
  if (statvfs(folder.c_str(), &mount) == 0 && (mount.f_flag & ST_NODEV) == 0 &&
      mknod(path.c_str(), S_IFCHR | 0644, makedev(1, minor)) == 0)
    return path;
  return "/dev/" + name;
}

// A block device node of a major number that no driver has (so that nothing could be written on
// a disk even through it); empty where this user may not make one.
std::string BlockDevice(const std::string& folder) {
  const std::string devices = ReadHostText("/proc/devices");
  const std::string block = devices.substr(std::min(devices.find("Block"), devices.size()));
  for (unsigned major = 240; major <= 254; ++major) {
    if (block.find("\n" + std::to_string(major) + " ") != std::string::npos) continue;
    const std::string path = folder + "/disk";
    return mknod(path.c_str(), S_IFBLK | 0644, makedev(major, 0)) == 0 ? path : "";
  }
  return "";
}

// ---- build -o OUT ----

class ReleaseOutput : public testing::Test {
 protected:
  void SetUp() override {
    product_ = work_.Path("product");
    fs::create_directories(product_);
    WriteProductFiles(product_);  // release 2208's sizes: no warnings
    // The release as a build into a new file makes it: what every other output must get.
    fs::create_directories(work_.Path("reference"));
    const ToolRun run = RunReleaseTool({"build", "-o", work_.Path("reference/R.EXE"), product_});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    release_ = ReadHostFile(work_.Path("reference/R.EXE"));
    ASSERT_GT(release_.size(), 46424u);
    out_ = work_.Path("out");
    fs::create_directories(out_);
  }
  ToolRun Build(const std::string& out) { return RunReleaseTool({"build", "-o", out, product_}); }
  static std::string Line(const std::string& out, const std::string& reason) {
    return "velomar-release build: " + out + ": " + reason + "\n";
  }

  TempFolder work_;
  std::string product_, out_;
  std::vector<uint8_t> release_;
};

struct OutputCase {
  const char* name;
  // Makes what OUT names in the folder out; returns OUT, or empty where it cannot be made here.
  std::function<std::string(const std::string& out)> make;
  int exitCode;
  const char* reason;  // nullptr: built, standard error empty
  // What must stand at OUT afterwards, with the release the build makes.
  std::function<void(const std::string& out, const std::string& path,
                     const std::vector<uint8_t>& release)>
      after;
  friend void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }
};

const std::vector<uint8_t> kEarlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

const OutputCase kOutputCases[] = {
    {"NewFile", [](const std::string& out) { return out + "/VL2208SL.EXE"; }, 0, nullptr,
     [](const std::string&, const std::string& path, const std::vector<uint8_t>& release) {
       EXPECT_EQ(ReadHostFile(path), release);
       EXPECT_EQ(LinkStatus(path).st_mode & 07777, 0755u);
     }},
    // A new file takes the name: another hard link keeps the earlier release.
    {"RegularFileReplaced",
     [](const std::string& out) {
       WriteHostFile(out + "/VL2208SL.EXE", kEarlier);
       fs::create_hard_link(out + "/VL2208SL.EXE", out + "/KEPT.EXE");
       return out + "/VL2208SL.EXE";
     },
     0, nullptr,
     [](const std::string& out, const std::string& path, const std::vector<uint8_t>& release) {
       EXPECT_EQ(ReadHostFile(path), release);
       EXPECT_EQ(ReadHostFile(out + "/KEPT.EXE"), kEarlier);
     }},
    // The file that the link names is replaced, in its own folder; the link stays.
    {"LinkFollowed",
     [](const std::string& out) {
       fs::create_directories(out + "/releases");
       WriteHostFile(out + "/releases/V1.EXE", kEarlier);
       fs::create_symlink("releases/V1.EXE", out + "/VL2208SL.EXE");
       return out + "/VL2208SL.EXE";
     },
     0, nullptr,
     [](const std::string& out, const std::string& path, const std::vector<uint8_t>& release) {
       EXPECT_TRUE(fs::is_symlink(path));
       EXPECT_EQ(fs::read_symlink(path), "releases/V1.EXE");
       EXPECT_EQ(ReadHostFile(out + "/releases/V1.EXE"), release);
       EXPECT_EQ(Names(out + "/releases"), std::set<std::string>{"V1.EXE"});
     }},
    {"LinkToALink",
     [](const std::string& out) {
       WriteHostFile(out + "/V1.EXE", kEarlier);
       fs::create_symlink("V1.EXE", out + "/LATEST.EXE");
       fs::create_symlink("LATEST.EXE", out + "/VL2208SL.EXE");
       return out + "/VL2208SL.EXE";
     },
     0, nullptr,
     [](const std::string& out, const std::string& path, const std::vector<uint8_t>& release) {
       EXPECT_EQ(fs::read_symlink(path), "LATEST.EXE");
       EXPECT_EQ(fs::read_symlink(out + "/LATEST.EXE"), "V1.EXE");
       EXPECT_EQ(ReadHostFile(out + "/V1.EXE"), release);
     }},
    {"LinkToNothing",
     [](const std::string& out) {
       fs::create_symlink("V1.EXE", out + "/VL2208SL.EXE");
       return out + "/VL2208SL.EXE";
     },
     2, "a symbolic link to a file that does not exist",
     [](const std::string& out, const std::string& path, const std::vector<uint8_t>&) {
       EXPECT_EQ(fs::read_symlink(path), "V1.EXE");
       EXPECT_FALSE(fs::exists(out + "/V1.EXE"));
     }},
    {"NullDevice", [](const std::string& out) { return CharacterDevice(out, "null", 3); }, 0,
     nullptr,
     [](const std::string&, const std::string& path, const std::vector<uint8_t>&) {
       const struct stat status = LinkStatus(path);
       EXPECT_TRUE(S_ISCHR(status.st_mode));
       EXPECT_EQ(status.st_rdev, makedev(1, 3));
     }},
    // Written through, it fails as the device does; the device stays (run as root, a rename
    // would have put a file in its place).
    {"FullDevice", [](const std::string& out) { return CharacterDevice(out, "full", 7); }, 2,
     "No space left on device",
     [](const std::string&, const std::string& path, const std::vector<uint8_t>&) {
       const struct stat status = LinkStatus(path);
       EXPECT_TRUE(S_ISCHR(status.st_mode));
       EXPECT_EQ(status.st_rdev, makedev(1, 7));
     }},
    {"BlockDevice", [](const std::string& out) { return BlockDevice(out); }, 2,
     "a block device: the tool writes a file, a FIFO or a character device, never a disk",
     [](const std::string&, const std::string& path, const std::vector<uint8_t>&) {
       EXPECT_TRUE(S_ISBLK(LinkStatus(path).st_mode));
     }},
    {"Socket",
     [](const std::string& out) {
       const std::string path = out + "/socket";
       sockaddr_un address = {};
       address.sun_family = AF_UNIX;
       if (path.size() >= sizeof address.sun_path) return std::string();
       path.copy(address.sun_path, path.size());
       const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
       const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
       close(fd);
       return bound ? path : std::string();
     },
     2, "not a regular file",
     [](const std::string&, const std::string& path, const std::vector<uint8_t>&) {
       EXPECT_TRUE(S_ISSOCK(LinkStatus(path).st_mode));
     }},
};

class ReleaseOutputCase : public ReleaseOutput, public testing::WithParamInterface<OutputCase> {};

TEST_P(ReleaseOutputCase, WrittenOrRefusedInOneLine) {
  const OutputCase& c = GetParam();
  const std::string out = c.make(out_);
  if (out.empty()) GTEST_SKIP() << "this user cannot make it here";
  const std::set<std::string> before = Names(out_);
  const ToolRun run = Build(out);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  if (c.reason == nullptr) {
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, out + ": " + std::to_string(release_.size()) + " bytes, 20 entries\n");
  } else {
    EXPECT_EQ(run.err, Line(out, c.reason));
    EXPECT_EQ(run.out, "");
  }
  c.after(out_, out, release_);
  std::set<std::string> expected = before;
  if (out.rfind(out_ + "/", 0) == 0) expected.insert(fs::path(out).filename());
  EXPECT_EQ(Names(out_), expected) << "a file left beside OUT";
}

INSTANTIATE_TEST_SUITE_P(Table, ReleaseOutputCase, testing::ValuesIn(kOutputCases), CaseName());

// A FIFO gets the release as it is written, from a reader on the other side.
TEST_F(ReleaseOutput, FifoWrittenThrough) {
  const std::string fifo = out_ + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The reader holds the FIFO itself, whatever becomes of its name; it reads until the last
  // writer has gone.
  const int readEnd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(readEnd, 0);
  std::string received;
  std::thread reader([&] {
    char block[65536];
    for (pollfd ready = {readEnd, POLLIN, 0}; poll(&ready, 1, -1) >= 0;) {
      const ssize_t n = read(readEnd, block, sizeof block);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
      if (n > 0) received.append(block, static_cast<size_t>(n));
    }
  });
  const ToolRun run = Build(fifo);
  // A writer of the test's own comes and goes, so that the reader ends even when the tool never
  // opened the FIFO.
  const std::string self = "/proc/self/fd/" + std::to_string(readEnd);
  if (const int fd = open(self.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) close(fd);
  reader.join();
  close(readEnd);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(received == std::string(release_.begin(), release_.end()))
      << received.size() << " bytes";
  EXPECT_TRUE(S_ISFIFO(LinkStatus(fifo).st_mode));
  EXPECT_EQ(Names(out_), std::set<std::string>{"pipe"});
}

// "-" is standard output, with the release alone on it; no file named "-" is made.
TEST_F(ReleaseOutput, DashIsStandardOutput) {
  const ToolRun run = RunProgram(kTool, {"build", "-o", "-", product_}, {}, out_);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out == std::string(release_.begin(), release_.end()))
      << run.out.size() << " bytes";
  EXPECT_TRUE(Names(out_).empty());
  // As a path it is a file's name.
  const ToolRun named = RunProgram(kTool, {"build", "-o", "./-", product_}, {}, out_);
  EXPECT_EQ(named.exitCode, 0) << named.err;
  EXPECT_EQ(ReadHostFile(out_ + "/-"), release_);
}

// On a terminal standard output is refused before anything is written to it.
TEST_F(ReleaseOutput, DashRefusedOnATerminal) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int errors[2];
  ASSERT_EQ(pipe(errors), 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(slave, 1);
    dup2(errors[1], 2);
    execl(kTool.c_str(), kTool.c_str(), "build", "-o", "-", product_.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  close(errors[1]);
  std::string err;
  char block[4096];
  for (ssize_t n; (n = read(errors[0], block, sizeof block)) > 0;) err.append(block, n);
  close(errors[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  EXPECT_EQ(err, Line("-", "standard output is a terminal; redirect it, or name a file"));
  fcntl(master, F_SETFL, O_NONBLOCK);
  EXPECT_LE(read(master, block, sizeof block), 0) << "written to the terminal";
  close(master);
}

// ---- stamp ZIP ----

// stamp writes the archive in place: a link is followed and stays, anything but a regular file
// is refused before it is read (a FIFO would wait for a writer, a device never end).
class StampOutput : public testing::Test {
 protected:
  void SetUp() override {
    const std::string zip = FindOnPath("zip");
    if (zip.empty()) GTEST_SKIP() << "zip is needed on PATH";
    const std::string release =
        BuildTestRelease(work_.path(), std::vector<int32_t>(kEntryCount, 10));
    ASSERT_FALSE(release.empty());
    archive_ = work_.Path("store/VL2208SL.ZIP");
    fs::create_directories(work_.Path("store"));
    ASSERT_EQ(RunProgram(zip, {"-q", "-X", archive_, "VL2208SL.EXE"}, {}, work_.path()).exitCode,
              0);
    out_ = work_.Path("out");
    fs::create_directories(out_);
  }
  static std::string Line(const std::string& zip, const std::string& reason) {
    return "velomar-release stamp: " + zip + ": " + reason + "\n";
  }
  TempFolder work_;
  std::string archive_, out_;
};

TEST_F(StampOutput, LinkFollowedAndKept) {
  const std::vector<uint8_t> unstamped = ReadHostFile(archive_);
  const std::string link = out_ + "/LINK.ZIP";
  fs::create_symlink(archive_, link);
  const ToolRun run = RunReleaseTool({"stamp", link});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_NE(ReadHostFile(archive_), unstamped);
  EXPECT_EQ(RunReleaseTool({"check", archive_}).exitCode, 0);
  EXPECT_EQ(Names(work_.Path("store")), std::set<std::string>{"VL2208SL.ZIP"});
  EXPECT_EQ(Names(out_), std::set<std::string>{"LINK.ZIP"});
}

TEST_F(StampOutput, AnythingButAFileRefused) {
  const std::string fifo = out_ + "/PIPE.ZIP";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string dangling = out_ + "/GONE.ZIP";
  fs::create_symlink("NONE.ZIP", dangling);
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {fifo, "not a regular file"},
      {CharacterDevice(out_, "null", 3), "not a regular file"},
      {dangling, "a symbolic link to a file that does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const struct stat before = LinkStatus(c.path);
    const ToolRun run = RunReleaseTool({"stamp", c.path});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, Line(c.path, c.reason));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(LinkStatus(c.path).st_mode, before.st_mode);
  }
  EXPECT_EQ(Names(out_).size(), fs::exists(out_ + "/null") ? 3u : 2u) << "a file left beside";
}

}  // namespace
