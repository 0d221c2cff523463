// The descriptors behind the DOS calls: every call that fails, and every copy that gives a name
// data of its own, leaves the process holding no descriptor more than before; an object that
// stops being a regular file between the resolution of its path and the call's open is refused,
// never handed out as a handle; and a process with no descriptor left is told "too many open
// files", after the folders the layer holds for speed have given theirs back.
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <vector>

#include "platform/host/files/find_snapshots.h"
#include "platform/host/files/host_folders.h"
#include "platform/host/files/path_resolution.h"
#include "tests/platform/dos_temp_drive.h"

namespace dostest {
namespace {

// What the process holds once the held folders and the searches are let go: what is left beyond
// that is what a call forgot to close.
std::vector<std::string> Held() {
  HostForgetFolders();
  HostFreeAllSnapshots();
  return OpenDescriptors();
}

// A call, with any handle it gave closed again; its result, or 0 for a handle.
int16_t Closing(int16_t handle) {
  if (handle < 5) return handle;
  EXPECT_EQ(DosClose(handle), 0);
  return 0;
}

int16_t OpenWriteAndClose(const char* name) {
  const int16_t handle = DosOpen(name, kAccessReadWriteDenyNone);
  if (handle < 0) return handle;
  const int32_t written = DosWrite(handle, 2, "ne");
  EXPECT_EQ(DosClose(handle), 0);
  return written == 2 ? 0 : -1;
}

class DosDescriptors : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    Folder("DIR");
    Write("RO.DAT", "r");
    MakeReadOnly(At("RO.DAT"));
    Write("KEEP/SHARED.DAT", "shared");
    fs::create_hard_link(At("KEEP/SHARED.DAT"), At("HARD.DAT"));
    fs::create_symlink("KEEP/SHARED.DAT", At("SOFT.DAT"));
    fs::create_directory_symlink("DIR", At("TODIR"));
    fs::create_symlink(outside_.Path("X"), At("OUT.DAT"));
    ASSERT_EQ(mkfifo(At("PIPE").c_str(), 0644), 0);
  }
  TempFolder outside_;
};

TEST_F(DosDescriptors, NoCallLeavesOneOpen) {
  const struct {
    const char* what;
    std::function<int16_t()> call;
    int16_t result;
  } cases[] = {
      {"open a folder", [] { return Closing(DosOpen("DIR", kAccessReadDenyNone)); },
       -kDosAccessDenied},
      {"open a link to a folder",
       [] { return Closing(DosOpen("TODIR", kAccessReadWriteDenyNone)); }, -kDosAccessDenied},
      {"open a pipe", [] { return Closing(DosOpen("PIPE", kAccessReadDenyNone)); },
       -kDosAccessDenied},
      {"open a link out of the drive",
       [] { return Closing(DosOpen("OUT.DAT", kAccessReadDenyNone)); }, -kDosAccessDenied},
      {"open a read-only file for writing",
       [] { return Closing(DosOpen("RO.DAT", kAccessReadWriteDenyNone)); }, -kDosAccessDenied},
      {"create over a read-only file", [] { return Closing(DosCreate("RO.DAT", kAttrArchive)); },
       -kDosAccessDenied},
      {"create over a folder", [] { return Closing(DosCreate("DIR", kAttrArchive)); },
       -kDosAccessDenied},
      {"create over a pipe", [] { return Closing(DosCreate("PIPE", kAttrArchive)); },
       -kDosAccessDenied},
      {"set the attributes of a pipe", [] { return DosSetAttributes("PIPE", 0); },
       -kDosAccessDenied},
      {"a write into a hard-linked file (its own copy first)",
       [] { return OpenWriteAndClose("HARD.DAT"); }, 0},
      {"a write through a link (its own copy first)", [] { return OpenWriteAndClose("SOFT.DAT"); },
       0},
      {"read-only on a file that was hard-linked again",
       [] { return DosSetAttributes("HARD.DAT", kAttrReadOnly); }, 0},
      {"delete a read-only file", [] { return DosDelete("RO.DAT"); }, -kDosAccessDenied},
  };
  const std::vector<std::string> before = Held();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each copy above makes the name a file of its own: link it again for the next.
    std::error_code ignored;
    fs::remove(At("HARD.DAT"), ignored);
    fs::create_hard_link(At("KEEP/SHARED.DAT"), At("HARD.DAT"));
    fs::remove(At("SOFT.DAT"), ignored);
    fs::create_symlink("KEEP/SHARED.DAT", At("SOFT.DAT"));
    EXPECT_EQ(c.call(), c.result);
    EXPECT_EQ(Held(), before);
  }
  EXPECT_EQ(ReadHostText(At("KEEP/SHARED.DAT")), "shared");
}

// ---- The object stops being a regular file between resolution and open ----

fs::path swapFile;
fs::path swapOther;
bool swapArmed = false;

void ExchangeOnce() {
  if (!swapArmed) return;
  swapArmed = false;
  ASSERT_EQ(renameat2(AT_FDCWD, swapFile.c_str(), AT_FDCWD, swapOther.c_str(), RENAME_EXCHANGE), 0);
}

TEST_F(DosDescriptors, AFileThatBecomesAPipeOrAFolderIsRefused) {
  const struct {
    const char* what;
    int16_t (*call)();
  } calls[] = {
      {"open for reading", [] { return DosOpen("THE.DAT", kAccessReadDenyNone); }},
      {"open for reading and writing", [] { return DosOpen("THE.DAT", kAccessReadWriteDenyNone); }},
      {"create", [] { return DosCreate("THE.DAT", kAttrArchive); }},
  };
  swapFile = At("THE.DAT");
  swapOther = At("SWAP");
  const std::vector<std::string> before = Held();
  for (const bool pipe : {true, false}) {
    for (const auto& c : calls) {
      SCOPED_TRACE(std::string(c.what) +
                   (pipe ? ", the file turned into a pipe" : ", into a folder"));
      Write("THE.DAT", "file");
      if (pipe) {
        ASSERT_EQ(mkfifo(swapOther.c_str(), 0644), 0);
      } else {
        fs::create_directory(swapOther);
      }
      swapArmed = true;
      HostSetResolvedHook(ExchangeOnce);  // once the resolution saw the file
      const int16_t result = c.call();
      HostSetResolvedHook(nullptr);
      EXPECT_FALSE(swapArmed) << "the hook did not run";
      EXPECT_EQ(result, -kDosAccessDenied);
      if (result >= 0) (void)DosClose(result);
      EXPECT_EQ(Held(), before);
      fs::remove(swapFile);
      fs::remove(swapOther);
    }
  }
}

// ---- No descriptor left ----

// Takes every descriptor the process may still open (the limit lowered for the while), and gives
// them back when it goes.
class NoDescriptorsLeft {
 public:
  NoDescriptorsLeft() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    struct rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(OpenDescriptors().size() + 64);
    if (lowered.rlim_cur < saved_.rlim_cur) setrlimit(RLIMIT_NOFILE, &lowered);
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken_.push_back(fd);
    error_ = errno;
  }
  ~NoDescriptorsLeft() {
    for (const int fd : taken_) close(fd);
    setrlimit(RLIMIT_NOFILE, &saved_);
  }
  bool full() const { return error_ == EMFILE; }
  // Gives back the last n taken.
  void GiveBack(size_t n) {
    for (; n > 0 && !taken_.empty(); --n) {
      close(taken_.back());
      taken_.pop_back();
    }
  }

 private:
  struct rlimit saved_ = {};
  std::vector<int> taken_;
  int error_ = 0;
};

TEST_F(DosDescriptors, NoDescriptorLeftIsTooManyOpenFilesNeverNotFound) {
  Write("lower/name.txt", "x");
  Write("lower/deep/inner.txt", "x");
  const struct {
    const char* what;
    std::function<int16_t()> call;
  } cases[] = {
      {"open", [] { return Closing(DosOpen("KEEP\\SHARED.DAT", kAccessReadDenyNone)); }},
      {"open a lower-case name", [] { return Closing(DosOpen("LOWER\\NAME.TXT", 0x40)); }},
      {"open below a folder", [] { return Closing(DosOpen("LOWER\\DEEP\\INNER.TXT", 0x40)); }},
      {"create", [] { return Closing(DosCreate("LOWER\\NEW.TXT", kAttrArchive)); }},
      {"search",
       [] {
         DosFindRecord record;
         return DosFindFirst("LOWER\\*.*", 0, &record);
       }},
      {"search the current directory",
       [] {
         DosFindRecord record;
         return DosFindFirst("*.*", 0, &record);
       }},
      {"attributes", [] { return DosGetAttributes("LOWER\\DEEP\\INNER.TXT"); }},
      {"delete", [] { return DosDelete("LOWER\\NAME.TXT"); }},
      {"change directory", [] { return DosChangeDir("LOWER\\DEEP"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Held();  // nothing held that could give its descriptor back
    int16_t result = 0;
    {
      NoDescriptorsLeft none;
      ASSERT_TRUE(none.full());
      result = c.call();
    }
    EXPECT_EQ(result, -kDosTooManyOpenFiles);
  }
  EXPECT_TRUE(fs::exists(At("lower/name.txt"))) << "nothing changed";
  EXPECT_FALSE(fs::exists(At("lower/NEW.TXT")));
}

TEST_F(DosDescriptors, HeldFoldersGiveTheirDescriptorsBackWhenNoneIsLeft) {
  // The folders walked stay held (for speed); with every other descriptor taken, a call still
  // gets the ones it needs from them.
  for (const char* folder : {"A", "B", "C", "D", "E"}) Write(std::string(folder) + "/F.TXT", "f");
  Write("lower/name.txt", "x");
  for (const char* path : {"A\\F.TXT", "B\\F.TXT", "C\\F.TXT", "D\\F.TXT", "E\\F.TXT"})
    ASSERT_EQ(DosGetAttributes(path), 0) << path;
  NoDescriptorsLeft none;
  ASSERT_TRUE(none.full());
  const int16_t handle = DosOpen("LOWER\\NAME.TXT", kAccessReadDenyNone);
  ASSERT_GE(handle, 5);
  EXPECT_EQ(DosClose(handle), 0);
  DosFindRecord record;
  EXPECT_EQ(DosFindFirst("LOWER\\*.TXT", 0, &record), 0);
  EXPECT_STREQ(record.name, "NAME.TXT");
}

}  // namespace
}  // namespace dostest
