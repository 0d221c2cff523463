// The fault drive itself (support/fault_drive.h): what it passes through to its backing folder
// unchanged, the faults of its plan exactly as planned and no others, and no mount left behind
// however the test process that made it ends.
#include "support/fault_drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The source of the mount at point in /proc/self/mountinfo ("velomar-faults-PID"), or empty.
std::string MountSource(const std::string& point) {
  std::ifstream mounts("/proc/self/mountinfo");
  for (std::string line; std::getline(mounts, line);) {
    std::vector<std::string> words;
    std::string word;
    for (std::istringstream fields(line); fields >> word;) words.push_back(word);
    for (size_t dash = 5; dash + 2 < words.size(); ++dash) {
      if (words[dash] == "-" && words[4] == point) return words[dash + 2];
    }
  }
  return "";
}

// Waits (a guard, not a speed goal) until nothing is mounted at point.
bool GoneWithin(const std::string& point, int seconds) {
  const time_t limit = std::time(nullptr) + seconds;
  while (!MountSource(point).empty()) {
    if (std::time(nullptr) > limit) return false;
    usleep(10000);
  }
  return true;
}

// Every name a listing of folder gives, and the errno it ended with.
std::set<std::string> List(const std::string& folder, int& error) {
  std::set<std::string> names;
  error = 0;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    error = errno;
    return names;
  }
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    names.insert(entry->d_name);
    errno = 0;
  }
  error = errno;
  closedir(dir);
  return names;
}

// Writes bytes through one descriptor; the errno of its close (0 when it succeeded).
int WriteAndClose(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return -1;
  if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    return -1;
  return close(fd) == 0 ? 0 : errno;
}

TEST(FaultDrive, PassesEverythingElseThroughToTheBackingFolder) {
  FaultDrive d;
  SKIP_UNLESS_FAULT_DRIVE(d);
  EXPECT_EQ(WriteAndClose(d.Path("A.TXT"), "alpha"), 0);
  EXPECT_EQ(ReadHostText(d.backing() + "/A.TXT"), "alpha");
  // What changes in the backing folder is seen at once: nothing is cached.
  WriteHostText(d.backing() + "/B.TXT", "beta");
  EXPECT_EQ(ReadHostText(d.Path("B.TXT")), "beta");
  fs::create_directory(d.Path("SUB"));
  EXPECT_TRUE(fs::is_directory(d.backing() + "/SUB"));
  // A rename that must not replace refuses to; an exchange swaps.
  EXPECT_NE(renameat2(AT_FDCWD, d.Path("A.TXT").c_str(), AT_FDCWD, d.Path("B.TXT").c_str(),
                      RENAME_NOREPLACE),
            0);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(renameat2(AT_FDCWD, d.Path("A.TXT").c_str(), AT_FDCWD, d.Path("B.TXT").c_str(),
                      RENAME_EXCHANGE),
            0);
  EXPECT_EQ(ReadHostText(d.backing() + "/A.TXT"), "beta");
  // A hard link is the same inode through the mount as beneath it.
  fs::create_hard_link(d.Path("A.TXT"), d.Path("SUB/HARD.TXT"));
  struct stat through = {}, beneath = {};
  ASSERT_EQ(stat(d.Path("SUB/HARD.TXT").c_str(), &through), 0);
  ASSERT_EQ(stat((d.backing() + "/A.TXT").c_str(), &beneath), 0);
  EXPECT_EQ(through.st_ino, beneath.st_ino);
  EXPECT_EQ(through.st_nlink, 2u);
  // Extended attributes, where the backing folder keeps them.
  if (setxattr((d.backing() + "/A.TXT").c_str(), "user.probe", "1", 1, 0) == 0) {
    EXPECT_EQ(setxattr(d.Path("A.TXT").c_str(), "user.DOSATTRIB", "0x2", 4, 0), 0);
    char value[8] = {};
    EXPECT_EQ(getxattr((d.backing() + "/A.TXT").c_str(), "user.DOSATTRIB", value, sizeof value), 4);
    EXPECT_STREQ(value, "0x2");
  }
  int error = -1;
  EXPECT_EQ(List(d.folder(), error), (std::set<std::string>{".", "..", "A.TXT", "B.TXT", "SUB"}));
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(d.Injected().empty()) << "no fault without a plan";
}

TEST(FaultDrive, ACloseFaultLosesWhatTheHandleWroteAndSaysSoOnce) {
  FaultDrive d({.closes = {{"DIR/LOST.TXT", ENOSPC}}, .listings = {}});
  SKIP_UNLESS_FAULT_DRIVE(d);
  fs::create_directory(d.Path("DIR"));
  EXPECT_EQ(WriteAndClose(d.Path("DIR/LOST.TXT"), "lost bytes"), ENOSPC);
  EXPECT_EQ(ReadHostText(d.backing() + "/DIR/LOST.TXT"), "");
  EXPECT_EQ(WriteAndClose(d.Path("DIR/KEPT.TXT"), "kept"), 0) << "another file closes as ever";
  EXPECT_EQ(ReadHostText(d.Path("DIR/KEPT.TXT")), "kept");
  // A handle that did not write has nothing to lose.
  const int reading = open(d.Path("DIR/LOST.TXT").c_str(), O_RDONLY);
  ASSERT_GE(reading, 0);
  EXPECT_EQ(close(reading), 0);
  EXPECT_EQ(d.Injected(), std::vector<std::string>{"close DIR/LOST.TXT ENOSPC"});
}

TEST(FaultDrive, AListingFaultBreaksOffAfterTheEntriesPlanned) {
  const struct {
    const char* what;
    ListingFault fault;
    size_t firstNames;  // what each of the first two listings delivers: all when it succeeds
    int firstError;
    size_t secondNames;
    int secondError;
  } cases[] = {
      {"every listing, after the dots", {"DIR", 2, 1, EIO}, 2, EIO, 2, EIO},
      {"every listing, after one name", {"DIR", 3, 1, EIO}, 3, EIO, 3, EIO},
      {"from the second listing on", {"DIR", 4, 2, ENOMEM}, 8, 0, 4, ENOMEM},
      {"at once", {"DIR", 0, 1, EIO}, 0, EIO, 0, EIO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FaultDrive d({.closes = {}, .listings = {c.fault}});
    SKIP_UNLESS_FAULT_DRIVE(d);
    fs::create_directory(d.backing() + "/DIR");
    fs::create_directory(d.backing() + "/OTHER");
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
      WriteHostText(d.backing() + "/DIR/" + name, "x");
      WriteHostText(d.backing() + "/OTHER/" + name, "x");
    }
    int error = 0;
    const std::set<std::string> first = List(d.Path("DIR"), error);
    EXPECT_EQ(first.size(), c.firstNames);
    EXPECT_EQ(error, c.firstError);
    if (c.firstNames >= 2) {
      EXPECT_TRUE(first.count(".") && first.count("..")) << "dots first";
    }
    const std::set<std::string> second = List(d.Path("DIR"), error);
    EXPECT_EQ(second.size(), c.secondNames);
    EXPECT_EQ(error, c.secondError);
    EXPECT_EQ(List(d.Path("OTHER"), error).size(), 8u) << "another folder lists whole";
    EXPECT_EQ(error, 0);
    const std::vector<std::string> injected = d.Injected();
    EXPECT_EQ(injected.size(), (c.firstError != 0 ? 1u : 0u) + 1u);
    EXPECT_EQ(injected.back(), "listing DIR after " + std::to_string(c.secondNames) + " " +
                                   ErrnoName(c.fault.error));
  }
}

TEST(FaultDrive, NoMountOutlivesItsTest) {
  std::string point;
  int held = -1;
  {
    FaultDrive d;
    SKIP_UNLESS_FAULT_DRIVE(d);
    point = d.folder();
    EXPECT_FALSE(MountSource(point).empty());
    // Something still open in it when the drive goes: the unmount waits for nothing.
    held = open(d.Path(".").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
  }
  EXPECT_TRUE(MountSource(point).empty()) << "still mounted once the drive went";
  close(held);

  // A test process that dies (here: killed outright) takes its mount with it: the server is
  // told and unmounts. One whose server is killed as well leaves a dead mount, which the next
  // fault drive sweeps.
  for (const bool serverKilled : {false, true}) {
    SCOPED_TRACE(serverKilled ? "the server killed too" : "the test process killed");
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t test = fork();
    if (test == 0) {
      close(report[0]);
      FaultDrive d;
      const std::string line = d.mounted() ? d.folder() + "\n" : "\n";
      if (write(report[1], line.data(), line.size()) < 0) _exit(1);
      pause();
      _exit(0);
    }
    close(report[1]);
    char buffer[4096] = {};
    const ssize_t n = read(report[0], buffer, sizeof buffer - 1);
    close(report[0]);
    ASSERT_GT(n, 1) << "the child's fault drive did not mount";
    point.assign(buffer, static_cast<size_t>(n - 1));
    const std::string source = MountSource(point);
    ASSERT_EQ(source.rfind("velomar-faults-", 0), 0u) << source;
    const pid_t server = std::atoi(source.c_str() + std::strlen("velomar-faults-"));
    if (serverKilled) kill(server, SIGKILL);
    kill(test, SIGKILL);
    waitpid(test, nullptr, 0);
    if (serverKilled) {
      struct stat info = {};
      const time_t limit = std::time(nullptr) + 10;
      while (kill(server, 0) == 0 && std::time(nullptr) <= limit) usleep(10000);
      // A dead mount, until a fault drive sweeps it: the next one here, or one of a test that
      // runs beside this one and got there first.
      const bool dead = stat(point.c_str(), &info) != 0 && errno == ENOTCONN;
      EXPECT_TRUE(dead || MountSource(point).empty()) << "neither a dead mount nor swept";
      FaultDrive next;
      SKIP_UNLESS_FAULT_DRIVE(next);
    }
    EXPECT_TRUE(GoneWithin(point, 10)) << point << " is still mounted";
    std::error_code ignored;
    fs::remove_all(fs::path(point).parent_path(), ignored);  // the dead test's own folder
  }
}

}  // namespace
