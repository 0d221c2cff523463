// velomar-release stamp and check, run as the real program on archives made with zip.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dos_machine/host_programs.h"
#include "integrity/integrity_reference.h"
#include "integrity/integrity_test.h"
#include "support/release_fixture.h"
#include "support/temp_drive.h"
#include "support/zip_comment.h"

namespace {

namespace ref = integrity_reference;
namespace fs = std::filesystem;

int LineCount(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// "stream computed stored" lines of the check command's output.
struct CheckOutput {
  int rows = 0;
  uint16_t computed[4] = {}, stored[4] = {};
  int32_t checked = -1;
  std::string verdict;
};
CheckOutput ParseCheck(const std::string& out) {
  CheckOutput parsed;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    int stream = 0;
    std::string computed, stored, word;
    if (line.rfind("checked length ", 0) == 0) parsed.checked = std::stoi(line.substr(15));
    if (line == "pass" || line == "fail") parsed.verdict = line;
    if (fields >> stream >> computed >> stored && stream >= 1 && stream <= 4) {
      parsed.computed[stream - 1] = static_cast<uint16_t>(std::stoul(computed, nullptr, 16));
      parsed.stored[stream - 1] = static_cast<uint16_t>(std::stoul(stored, nullptr, 16));
      ++parsed.rows;
    }
  }
  return parsed;
}

class ArchiveStamp : public ::testing::Test {
 protected:
  void SetUp() override {
    zip_ = FindOnPath("zip");
    unzip_ = FindOnPath("unzip");
    if (zip_.empty() || unzip_.empty()) GTEST_SKIP() << "zip and unzip are needed on PATH";
    src_ = work_.path() + "/src";
    fs::create_directories(src_);
    for (int i = 0; i < 3; ++i) {
      std::vector<uint8_t> bytes = ref::Pattern(static_cast<size_t>(20000 + 15000 * i), 20 + i);
      for (size_t k = 0; k < bytes.size() / 3; ++k) bytes[k] = static_cast<uint8_t>('0' + k % 10);
      files_.push_back(bytes);
      WriteHostFile(src_ + "/" + Name(i), bytes);
    }
    archive_ = work_.path() + "/VL2208SL.ZIP";
    Zip(archive_, {"-X"});
  }

  static std::string Name(int i) { return "PART" + std::to_string(i) + ".DAT"; }
  void Zip(const std::string& archive, std::vector<std::string> options) {
    options.insert(options.begin(), "-q");
    options.push_back(archive);
    for (size_t i = 0; i < files_.size(); ++i) options.push_back(Name(static_cast<int>(i)));
    const ToolRun run = RunProgram(zip_, options, {}, src_);
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  // unzip -t passes and every entry extracts to the file it was made from.
  void ExpectEntriesIntact(const std::string& archive) {
    const ToolRun tested = RunProgram(unzip_, {"-tq", archive});
    EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
    for (size_t i = 0; i < files_.size(); ++i) {
      const ToolRun piped = RunProgram(unzip_, {"-p", archive, Name(static_cast<int>(i))});
      EXPECT_EQ(piped.exitCode, 0);
      EXPECT_TRUE(piped.out == std::string(files_[i].begin(), files_[i].end())) << Name(i);
    }
  }
  static ToolRun Tool(const std::string& command, const std::string& path) {
    return RunReleaseTool({command, path});
  }

  TempFolder work_;
  std::string zip_, unzip_, src_, archive_;
  std::vector<std::vector<uint8_t>> files_;
};

TEST_F(ArchiveStamp, StampedArchiveStaysAZipAndPasses) {
  const std::vector<uint8_t> original = ReadHostFile(archive_);
  ASSERT_EQ(CommentOf(original), "");
  const ToolRun stamp = Tool("stamp", archive_);
  ASSERT_EQ(stamp.exitCode, 0) << stamp.err;
  const std::vector<uint8_t> stamped = ReadHostFile(archive_);

  // Everything before the comment's length is as zip wrote it; the comment is the 70-byte
  // record, with the checked range ending where the comment begins.
  const size_t end = EndRecordOf(original);
  ASSERT_EQ(stamped.size(), original.size() + 70);
  EXPECT_TRUE(std::equal(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(end + 20),
                         stamped.begin()));
  const std::string record = CommentOf(stamped);
  ASSERT_EQ(record.size(), 70u);
  const int64_t checked = static_cast<int64_t>(end) + 22;
  const ref::Values values = ref::StreamsOver(stamped, checked);
  EXPECT_EQ(record.substr(5, 21).c_str(),
            ref::RecordText(static_cast<uint32_t>(checked + 2), values).substr(5, 21))
      << "length field and four values";
  ExpectEntriesIntact(archive_);

  const ToolRun check = Tool("check", archive_);
  EXPECT_EQ(check.exitCode, 0) << check.out;
  const CheckOutput parsed = ParseCheck(check.out);
  EXPECT_EQ(parsed.verdict, "pass");
  EXPECT_EQ(parsed.checked, checked);
  ASSERT_EQ(parsed.rows, 4) << check.out;
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(parsed.computed[k], values.v[k]);
    EXPECT_EQ(parsed.stored[k], values.v[k]);
  }
}

TEST_F(ArchiveStamp, RestampingGivesTheSameArchive) {
  ASSERT_EQ(Tool("stamp", archive_).exitCode, 0);
  const std::vector<uint8_t> once = ReadHostFile(archive_);
  const ToolRun again = Tool("stamp", archive_);
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(ReadHostFile(archive_), once);
}

// An archive comment is kept in front of the record; after zip has updated a stamped archive,
// stamping again replaces the old record instead of adding a second.
TEST_F(ArchiveStamp, CommentKeptAndOldRecordReplaced) {
  const std::string comment = "Velomar 2208, single line.\r\nDistribute unchanged.\r\n";
  WriteHostFile(archive_, WithComment(ReadHostFile(archive_), comment));
  ASSERT_EQ(Tool("stamp", archive_).exitCode, 0);
  EXPECT_EQ(CommentOf(ReadHostFile(archive_)).substr(0, comment.size()), comment);
  EXPECT_EQ(CommentOf(ReadHostFile(archive_)).size(), comment.size() + 70);

  files_[1][100] ^= 0x20;
  WriteHostFile(src_ + "/" + Name(1), files_[1]);
  files_.push_back(ref::Pattern(5000, 99));
  WriteHostFile(src_ + "/" + Name(3), files_[3]);
  Zip(archive_, {"-X"});
  EXPECT_NE(Tool("check", archive_).exitCode, 0) << "the update changed the checked bytes";
  const ToolRun restamp = Tool("stamp", archive_);
  ASSERT_EQ(restamp.exitCode, 0) << restamp.err;
  const std::string after = CommentOf(ReadHostFile(archive_));
  EXPECT_EQ(after.size(), comment.size() + 70);
  EXPECT_EQ(after.substr(0, comment.size()), comment);
  EXPECT_EQ(Tool("check", archive_).exitCode, 0);
  ExpectEntriesIntact(archive_);
}

TEST_F(ArchiveStamp, LongestCommentThatLeavesRoom) {
  WriteHostFile(archive_, WithComment(ReadHostFile(archive_), std::string(8192 - 70, 'c')));
  const ToolRun stamp = Tool("stamp", archive_);
  ASSERT_EQ(stamp.exitCode, 0) << stamp.err;
  const std::vector<uint8_t> stamped = ReadHostFile(archive_);
  EXPECT_EQ(CommentOf(stamped).size(), 8192u);
  EXPECT_EQ(Tool("check", archive_).exitCode, 0);
  ExpectEntriesIntact(archive_);
  // The old record makes room for the new one.
  EXPECT_EQ(Tool("stamp", archive_).exitCode, 0);
  EXPECT_EQ(ReadHostFile(archive_), stamped);
}

// Refused with one line and exit code 1, the file left as it was (not even replaced by a copy).
TEST_F(ArchiveStamp, RefusalsLeaveTheFileAlone) {
  const std::vector<uint8_t> zip = ReadHostFile(archive_);
  std::vector<uint8_t> big(1100000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
  WriteHostFile(src_ + "/BIG.DAT", big);
  const std::string bigZip = work_.path() + "/BIG.ZIP";
  ASSERT_EQ(RunProgram(zip_, {"-q", "-0", "-X", bigZip, "BIG.DAT"}, {}, src_).exitCode, 0);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"a text file", std::vector<uint8_t>(70, 'x')},
      {"an empty file", {}},
      {"a zip cut short by one byte", std::vector<uint8_t>(zip.begin(), zip.end() - 1)},
      {"a zip with bytes after its end record",
       [&] {
         auto b = zip;
         b.push_back(0);
         return b;
       }()},
      {"a comment one byte too long for the record", WithComment(zip, std::string(8123, 'c'))},
      {"a large archive whose comment leaves no room for the record and its seal",
       WithComment(ReadHostFile(bigZip), std::string(65535 - 848 + 1, 'c'))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = work_.path() + "/refused/CASE.ZIP";
    fs::remove_all(work_.path() + "/refused");
    fs::create_directories(work_.path() + "/refused");
    WriteHostFile(path, c.bytes);
    struct stat before = {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const ToolRun stamp = Tool("stamp", path);
    EXPECT_EQ(stamp.exitCode, 1);
    EXPECT_EQ(stamp.out, "");
    EXPECT_EQ(LineCount(stamp.err), 1) << stamp.err;
    EXPECT_EQ(ReadHostFile(path), c.bytes);
    struct stat after = {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(
        std::distance(fs::directory_iterator(work_.path() + "/refused"), fs::directory_iterator()),
        1)
        << "no temporary file left behind";
  }
}

TEST_F(ArchiveStamp, CheckFails) {
  const std::vector<uint8_t> original = ReadHostFile(archive_);
  ASSERT_EQ(Tool("stamp", archive_).exitCode, 0);
  const std::vector<uint8_t> stamped = ReadHostFile(archive_);
  const std::string path = work_.path() + "/CASE.ZIP";
  // Without a record the one line says so and no table is shown; otherwise the table is shown
  // and the line names the first stream that differs.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;  // after "velomar-release check: CASE.ZIP: "
  } cases[] = {
      {"never stamped", original, "no check record: its last 70 bytes hold no hexadecimal"},
      {"first byte changed",
       [&] {
         auto b = stamped;
         b[0] ^= 1;
         return b;
       }(),
       "fails the integrity test: stream "},
      {"last checked byte changed",
       [&] {
         auto b = stamped;
         b[b.size() - 71] ^= 1;
         return b;
       }(),
       "fails the integrity test: stream "},
      {"a stored value changed",
       [&] {
         auto b = stamped;
         b[b.size() - 60] = b[b.size() - 60] == '0' ? '1' : '0';
         return b;
       }(),
       "fails the integrity test: stream 1 computes "},
      // An empty archive: its end record alone, 22 bytes.
      {"shorter than 70 bytes", EmptyZip(),
       "no check record: the archive is shorter than 70 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteHostFile(path, c.bytes);
    const ToolRun check = Tool("check", path);
    EXPECT_EQ(check.exitCode, 1);
    const CheckOutput parsed = ParseCheck(check.out);
    EXPECT_EQ(parsed.verdict, "fail") << check.out;
    const bool recorded = std::string(c.reason).rfind("no check record", 0) != 0;
    EXPECT_EQ(parsed.rows, recorded ? 4 : 0) << check.out;
    if (!recorded) {
      EXPECT_EQ(check.out, "fail\n");
    }
    const std::string line = "velomar-release check: " + path + ": " + c.reason;
    EXPECT_EQ(check.err.substr(0, line.size()), line);
    EXPECT_EQ(LineCount(check.err), 1) << check.err;
  }
  const ToolRun missing = Tool("check", work_.path() + "/NONE.ZIP");
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.err,
            "velomar-release check: " + work_.path() + "/NONE.ZIP: No such file or directory\n");
}

// A file that is no ZIP archive at all is the wrong file (exit code 2, nothing on standard
// output); an archive damaged but for its end record's signature still fails (exit code 1).
TEST_F(ArchiveStamp, CheckTellsAFileThatIsNoZipFromAnArchiveThatFails) {
  const std::vector<uint8_t> zip = ReadHostFile(archive_);
  std::vector<uint8_t> signatureChanged = zip;
  signatureChanged[EndRecordOf(zip) + 3] ^= 1;
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int exitCode;
  } cases[] = {
      {"a text file", std::vector<uint8_t>(100, 'x'), 2},
      {"an empty file", {}, 2},
      {"a file zipped, not the archive", files_[0], 2},
      {"the signature of its end record changed", signatureChanged, 2},
      {"an empty archive", EmptyZip(), 1},
      {"cut short by one byte", std::vector<uint8_t>(zip.begin(), zip.end() - 1), 1},
      {"bytes after its end record",
       [&] {
         auto b = zip;
         b.insert(b.end(), 100, 'x');
         return b;
       }(),
       1},
  };
  const std::string path = work_.path() + "/CASE.ZIP";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteHostFile(path, c.bytes);
    const ToolRun check = Tool("check", path);
    EXPECT_EQ(check.exitCode, c.exitCode) << check.err;
    EXPECT_EQ(LineCount(check.err), 1) << check.err;
    if (c.exitCode == 2) {
      EXPECT_EQ(check.out, "");
      EXPECT_EQ(check.err, "velomar-release check: " + path +
                               ": not a ZIP archive (no end-of-central-directory record at its "
                               "end)\n");
    } else {
      EXPECT_EQ(ParseCheck(check.out).verdict, "fail") << check.out;
    }
  }
}

// A folder opens but cannot be read: both say so in one line with the system's reason.
TEST_F(ArchiveStamp, AFolderIsRefusedInOneLine) {
  for (const char* command : {"check", "stamp"}) {
    SCOPED_TRACE(command);
    const ToolRun run = Tool(command, src_);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "velomar-release " + std::string(command) + ": " + src_ + ": Is a directory\n");
  }
}

// The archive is replaced by a file of the same mode: another hard link to it keeps the old
// bytes. A file that the user may not write is refused, though its folder would allow the
// replacement (as root, that user is nobody, on a file of root's).
TEST_F(ArchiveStamp, KeepsTheModeAndRefusesAFileTheUserMayNotWrite) {
  const std::vector<uint8_t> original = ReadHostFile(archive_);
  ASSERT_EQ(chmod(archive_.c_str(), 0640), 0);
  const std::string link = work_.path() + "/LINKED.ZIP";
  ASSERT_EQ(::link(archive_.c_str(), link.c_str()), 0);
  ASSERT_EQ(Tool("stamp", archive_).exitCode, 0);
  struct stat status = {};
  ASSERT_EQ(stat(archive_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadHostFile(link), original);
  EXPECT_EQ(Tool("check", archive_).exitCode, 0);

  const std::string shared = work_.path() + "/shared";
  fs::create_directories(shared);
  ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
  ASSERT_EQ(chmod(work_.path().c_str(), 0755), 0);
  const std::string path = shared + "/VL2208SL.ZIP";
  WriteHostFile(path, original);
  ToolRun run;
  if (geteuid() == 0) {
    const std::string setpriv = FindOnPath("setpriv");
    if (setpriv.empty()) GTEST_SKIP() << "setpriv is needed to run the tool as another user";
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    // A sanitized tool reports to standard error here: the log folder is root's.
    run = RunProgram(setpriv,
                     {"--reuid=65534", "--regid=65534", "--clear-groups",
                      VELOMAR_BINARY_DIR "/tools/velomar-release", "stamp", path},
                     {"ASAN_OPTIONS=detect_leaks=1", "UBSAN_OPTIONS=print_stacktrace=1"});
  } else {
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    run = Tool("stamp", path);
  }
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "velomar-release stamp: " + path + ": Permission denied\n");
  EXPECT_EQ(ReadHostFile(path), original);
  EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 1);
}

// ---- Archives whose comment begins past what the length field can name ----

// The installer then checks the whole archive, the record among it; the stamp is a seal line of
// "\r\nVL seal:" and 768 bytes from " " to "_", then the record with the length field 00000.
constexpr size_t kSealFill = 768;
constexpr size_t kSealLength = 10 + kSealFill;
constexpr size_t kWholeStamp = kSealLength + 70;
constexpr size_t kMaxRecorded = 0xFFFFF - 2;
const char kRecordText[] = " Velomar 2208 integrity check record      \r\n";

class LargeArchiveStamp : public ArchiveStamp {
 protected:
  void SetUp() override {
    ArchiveStamp::SetUp();
    if (IsSkipped()) return;
    MakeZip({700000, 420000});
  }
  // archive_ made afresh with zip -0 from generated files of the given sizes.
  void MakeZip(const std::vector<size_t>& sizes) {
    files_.clear();
    for (size_t i = 0; i < sizes.size(); ++i) {
      files_.push_back(ref::Pattern(sizes[i], 40 + static_cast<uint32_t>(i)));
      WriteHostFile(src_ + "/" + Name(static_cast<int>(i)), files_[i]);
    }
    fs::remove(archive_);
    Zip(archive_, {"-0", "-X"});
  }
  // archive_ as one stored file, sized so that the comment begins at commentStart.
  void MakeZipWithCommentAt(size_t commentStart) {
    MakeZip({commentStart});
    const size_t overhead = EndRecordOf(ReadHostFile(archive_)) + 22 - commentStart;
    MakeZip({commentStart - overhead});
    ASSERT_EQ(EndRecordOf(ReadHostFile(archive_)) + 22, commentStart);
  }
  // The installer's own verdict on the archive, found on a drive of its own.
  static bool InstallerPasses(const std::vector<uint8_t>& archive) {
    TempDrive drive('C');
    WriteHostFile(drive.Path("VL2208SL.ZIP"), archive);
    return ArchiveMatchesRecord("C:\\VL2208SL.ZIP", static_cast<int32_t>(archive.size()));
  }
};

TEST_F(LargeArchiveStamp, CheckedWholeWithTheRecordSealed) {
  const std::vector<uint8_t> original = ReadHostFile(archive_);
  const size_t commentStart = EndRecordOf(original) + 22;
  ASSERT_GT(commentStart, 1100000u);
  // Comments that put the stamped archive's end at the places named.
  const auto endingAt = [&](size_t end) {
    return std::string(end - commentStart - kWholeStamp, 'c');
  };
  const size_t block = 16384 * (commentStart / 16384 + 2);
  const struct {
    const char* what;
    std::string comment;
  } cases[] = {
      {"no comment", ""},
      {"a comment of its own, kept", "Velomar 2208, single line.\r\nDistribute unchanged.\r\n"},
      {"the record across a block boundary", endingAt(block + 35)},
      {"the seal across a block boundary", endingAt(block + 70 + 400)},
      {"the record's last byte at a block's end", endingAt(block)},
      {"the end one past a multiple of 256", endingAt(block + 257)},
      {"the longest comment that leaves room", std::string(65535 - kWholeStamp, 'c')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteHostFile(archive_, WithComment(original, c.comment));
    const ToolRun stamp = Tool("stamp", archive_);
    ASSERT_EQ(stamp.exitCode, 0) << stamp.err;
    const std::vector<uint8_t> stamped = ReadHostFile(archive_);
    const size_t size = stamped.size();
    ASSERT_EQ(size, commentStart + c.comment.size() + kWholeStamp);

    // The comment kept, the seal line, and a record whose values are those of the bytes before
    // the comment, which the whole archive's streams end at too.
    const std::string comment = CommentOf(stamped);
    EXPECT_EQ(comment.substr(0, c.comment.size()), c.comment);
    const std::string seal = comment.substr(c.comment.size(), kSealLength);
    EXPECT_EQ(seal.substr(0, 10), "\r\nVL seal:");
    EXPECT_TRUE(std::all_of(seal.begin() + 10, seal.end(), [](char ch) {
      return ch >= ' ' && ch <= '_';
    })) << seal;
    const std::string record = comment.substr(comment.size() - 70);
    const ref::Values values = ref::StreamsOver(stamped, static_cast<int64_t>(commentStart));
    EXPECT_EQ(record, "\r\nVL:" + ref::RecordText(0, values).substr(5, 21) + kRecordText);
    const ref::Values whole = ref::StreamsOver(stamped, static_cast<int64_t>(size));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(whole.v[k], values.v[k]) << "stream " << k + 1;

    const ToolRun check = Tool("check", archive_);
    EXPECT_EQ(check.exitCode, 0) << check.out;
    EXPECT_EQ(ParseCheck(check.out).verdict, "pass");
    EXPECT_EQ(ParseCheck(check.out).checked, static_cast<int32_t>(size));
    EXPECT_TRUE(InstallerPasses(stamped));
    ExpectEntriesIntact(archive_);

    ASSERT_EQ(Tool("stamp", archive_).exitCode, 0);
    EXPECT_EQ(ReadHostFile(archive_), stamped) << "stamping again changes nothing";
  }
}

TEST_F(LargeArchiveStamp, OneChangedByteAnywhereFails) {
  ASSERT_EQ(Tool("stamp", archive_).exitCode, 0);
  const std::vector<uint8_t> stamped = ReadHostFile(archive_);
  ASSERT_TRUE(InstallerPasses(stamped));
  const size_t size = stamped.size();
  const size_t fill = size - kWholeStamp + 10;
  const size_t changed =
      static_cast<size_t>(std::find_if(stamped.begin() + static_cast<std::ptrdiff_t>(fill),
                                       stamped.end(), [](uint8_t b) { return b != ' '; }) -
                          stamped.begin());
  ASSERT_LT(changed, size - 70) << "the seal changed none of its bytes";
  const struct {
    const char* what;
    size_t at;
  } cases[] = {
      {"the first byte", 0},
      {"the last of a block", 16383},
      {"the first of the next", 16384},
      {"one in the middle", size / 2},
      {"the comment's length", size - kWholeStamp - 2},
      {"the seal's start", size - kWholeStamp},
      {"a seal byte left blank", changed - 1},
      {"a seal byte changed", changed},
      {"the record's first byte", size - 70},
      {"the length field", size - 65},
      {"a stored value", size - 50},
      {"the record's text", size - 20},
      {"the last byte", size - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> archive = stamped;
    archive[c.at] ^= 0x04;
    EXPECT_FALSE(InstallerPasses(archive));
  }
}

// A seal byte may be anything from " " to "_": a seal line holding either end of that range is
// this command's and is replaced whole, so stamping again keeps the comment's length; a byte
// outside the range makes the line part of the comment, kept in front of a new seal.
TEST_F(LargeArchiveStamp, RestampingReplacesASealWhateverItsBytes) {
  ASSERT_EQ(Tool("stamp", archive_).exitCode, 0);
  const std::vector<uint8_t> stamped = ReadHostFile(archive_);
  const size_t fill = stamped.size() - kWholeStamp + 10;
  const struct {
    uint8_t byte;
    size_t growth;
  } cases[] = {
      {'_', 0}, {' ', 0}, {'@', 0}, {'`', kSealLength}, {0x1F, kSealLength},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.byte));
    std::vector<uint8_t> archive = stamped;
    archive[fill] = c.byte;
    archive[fill + kSealFill / 2] = c.byte;
    archive[fill + kSealFill - 1] = c.byte;
    WriteHostFile(archive_, archive);
    const ToolRun restamp = Tool("stamp", archive_);
    ASSERT_EQ(restamp.exitCode, 0) << restamp.err;
    const std::vector<uint8_t> again = ReadHostFile(archive_);
    EXPECT_EQ(again.size(), stamped.size() + c.growth);
    EXPECT_EQ(CommentOf(again).size(), CommentOf(stamped).size() + c.growth);
    EXPECT_EQ(Tool("check", archive_).exitCode, 0);
    EXPECT_TRUE(InstallerPasses(again));
  }
}

// A stamp is replaced whatever its form: an archive stamped while small gets the seal once zip
// has made it large, and a sealed one is sealed afresh once zip has changed it.
TEST_F(LargeArchiveStamp, RestampedAfterZipUpdates) {
  MakeZip({30000});
  ASSERT_EQ(Tool("stamp", archive_).exitCode, 0);
  ASSERT_EQ(CommentOf(ReadHostFile(archive_)).size(), 70u);

  for (const size_t added : {1100000, 1200000}) {
    files_.push_back(ref::Pattern(added, static_cast<uint32_t>(added)));
    WriteHostFile(src_ + "/" + Name(static_cast<int>(files_.size() - 1)), files_.back());
    Zip(archive_, {"-0", "-X"});
    EXPECT_NE(Tool("check", archive_).exitCode, 0) << "the update changed the checked bytes";
    const ToolRun restamp = Tool("stamp", archive_);
    ASSERT_EQ(restamp.exitCode, 0) << restamp.err;
    const std::vector<uint8_t> stamped = ReadHostFile(archive_);
    EXPECT_EQ(CommentOf(stamped).size(), kWholeStamp);
    EXPECT_EQ(Tool("check", archive_).exitCode, 0);
    EXPECT_TRUE(InstallerPasses(stamped));
    ExpectEntriesIntact(archive_);
  }
}

// Where the comment begins decides the form: while the length field can name that place, the
// checked range ends there; one byte further the whole archive is checked. The field then holds
// 00000, as the archive is still small enough for FFFFF to name a length the installer would use.
TEST_F(LargeArchiveStamp, LengthFieldLimitDecidesTheForm) {
  const struct {
    size_t commentStart;
    size_t stamp;
    const char* lengthField;
    bool whole;
  } cases[] = {
      {kMaxRecorded, 70, "FFFFF", false},
      {kMaxRecorded + 1, kWholeStamp, "00000", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commentStart);
    MakeZipWithCommentAt(c.commentStart);
    const ToolRun stamp = Tool("stamp", archive_);
    ASSERT_EQ(stamp.exitCode, 0) << stamp.err;
    const std::vector<uint8_t> stamped = ReadHostFile(archive_);
    ASSERT_EQ(stamped.size(), c.commentStart + c.stamp);
    EXPECT_EQ(std::string(stamped.end() - 65, stamped.end() - 60), c.lengthField);
    const ToolRun check = Tool("check", archive_);
    EXPECT_EQ(check.exitCode, 0) << check.out;
    EXPECT_EQ(ParseCheck(check.out).checked,
              static_cast<int32_t>(c.whole ? stamped.size() : c.commentStart));
    EXPECT_TRUE(InstallerPasses(stamped));
    ExpectEntriesIntact(archive_);
  }
}

}  // namespace
