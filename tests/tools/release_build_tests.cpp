// velomar-release build and list, and the host launcher at the start of a release, run as the
// real programs on real files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>

#include "payload/release_layout.h"
#include "support/release_fixture.h"
#include "support/test_cases.h"

namespace {

namespace fs = std::filesystem;

const std::string kLauncher = VELOMAR_BINARY_DIR "/tools/velomar-launcher";

// The old content of the file is dropped, so Patch can read a file, change it and write it back
// under the same name. An empty vector gives an empty file, which the ExecutableEmpty case relies
// on.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Writes the value in four bytes, lowest first, whatever the byte order of the host: 46424
// (0xB558) becomes 58 B5 00 00. The caller must see to it that at + 3 is still inside the vector.
void PutNumber(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(value >> (8 * k));
}

// The plain trailer that a release of these sizes must carry, made here independently of the
// builder: total length, the 20 names, sizes and offsets back to back from 46,424.
std::vector<uint8_t> PlainTrailer(const std::vector<int32_t>& sizes) {
  // The zeros matter: a name shorter than its field leaves the rest of the field zero, and the
  // tests compare those bytes too.
  std::vector<uint8_t> trailer(kTrailerLength, 0);
  uint32_t offset = 46424;
  for (int i = 0; i < kEntryCount; ++i) {
    const char* name = BuiltInFileName(i + 1);
    // A name is stored as a length byte and its characters, without a closing zero, in a field of
    // 13 bytes: VL.EXE is a 6 and six characters. The twentieth field begins at 4 + 13 * 19 = 251
    // and ends at 263, just before the sizes at 264.
    trailer[4 + 13 * i] = static_cast<uint8_t>(std::strlen(name));
    std::memcpy(&trailer[5 + 13 * i], name, std::strlen(name));
    PutNumber(trailer, 264 + 4 * i, static_cast<uint32_t>(sizes[i]));
    PutNumber(trailer, 344 + 4 * i, offset);
    // Moved on after the offset is stored, so an empty entry shares its offset with the next one:
    // sizes 0, 1, 2 give the offsets 46424, 46424, 46425.
    offset += static_cast<uint32_t>(sizes[i]);
  }
  // The total comes first in the trailer but is known last: after the loop offset is the end of
  // the last entry. Twenty entries of 10 bytes give 46624.
  PutNumber(trailer, 0, offset);
  return trailer;
}

// An MS-DOS program's bytes ("MZ" first) of the given length with no zero byte in them, so that
// every key matters.
std::vector<uint8_t> PatternedExecutable(size_t length) {
  std::vector<uint8_t> exe(length);
  // The remainder is at most 254, so the value stays within 1 to 255 and the cast loses nothing.
  // Adding k / 251 shifts the pattern as it goes on, so that it does not simply repeat every 255
  // bytes.
  for (size_t k = 0; k < length; ++k) exe[k] = static_cast<uint8_t>(1 + (k * 7 + k / 251) % 255);
  if (length >= 2) exe[0] = 'M', exe[1] = 'Z';
  return exe;
}

// A last line counts with or without its newline, and a closing newline adds no empty line. Empty
// text gives no lines, so an empty list of starts matches silence.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each line of text begins with the line of the same place in starts, and there are as many.
void ExpectLinesBeginWith(const std::string& text, const std::vector<std::string>& starts) {
  const std::vector<std::string> lines = Lines(text);
  // The counts must agree before the loop, which indexes starts by the line's place. As in the
  // other helpers here, a failed ASSERT leaves this function alone; the calling test goes on.
  ASSERT_EQ(lines.size(), starts.size()) << text;
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].substr(0, starts[i].size()), starts[i]) << text;
}

// Counts newlines, so unlike Lines it leaves out a last line that has none: a message counted as
// one line here must end with a newline.
int LineCount(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Checks the release at path byte by byte against the layout: executable, zero fill, stored
// trailer (plain XOR the byte 1,000 before it), each entry XORed with its key from the executable.
void ExpectLayout(const std::string& path, const std::vector<uint8_t>& exe,
                  const std::vector<int32_t>& sizes) {
  // The executable given must reach the key position of every entry and end no later than
  // kTrailerOffset, because its bytes are indexed for the keys and its length begins the range of
  // the zero fill.
  const std::vector<uint8_t> release = ReadHostFile(path);
  const std::vector<uint8_t> plain = PlainTrailer(sizes);
  uint32_t total = 0;
  // Reads back the number that PutNumber stored lowest byte first, which gives the same value on a
  // little-endian host.
  std::memcpy(&total, plain.data(), 4);
  // Fatal, because the comparisons below index the release by the layout and would run past the
  // end of a shorter file.
  ASSERT_EQ(release.size(), total);
  ASSERT_TRUE(std::equal(exe.begin(), exe.end(), release.begin())) << "executable part";
  EXPECT_TRUE(std::all_of(release.begin() + exe.size(), release.begin() + kTrailerOffset,
                          [](uint8_t b) { return b == 0; }))
      << "zero fill";
  // The key is taken from the finished release and not from exe, since it may lie in the
  // executable or in the zero fill after it. A key in the zero fill leaves the trailer byte plain.
  for (int j = 0; j < kTrailerLength; ++j)
    ASSERT_EQ(release[kTrailerOffset + j],
              plain[j] ^ release[kTrailerOffset + j - TrailerKeyDistance])
        << "trailer byte " << j;
  size_t offset = kHeaderAreaLength;
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    // EntryKeyPosition counts from 1, hence the - 1. One byte of the executable is the key for the
    // whole entry; if it were zero, the entry would be stored unchanged.
    const uint8_t key = exe[EntryKeyPosition(entry) - 1];
    const std::vector<uint8_t> product = ProductBytes(entry, sizes[entry - 1]);
    for (size_t k = 0; k < product.size(); ++k)
      ASSERT_EQ(release[offset + k], product[k] ^ key) << "entry " << entry << " byte " << k;
    offset += product.size();
  }
}

// Every entry of the listing (number, name, size, offset), against the sizes laid back to back.
void ExpectListed(const std::string& listing, const std::vector<int32_t>& sizes) {
  std::istringstream lines(listing);
  std::string line;
  int next = 1;
  int64_t offset = kHeaderAreaLength;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    int entry = 0;
    std::string name;
    int64_t size = 0, at = 0;
    // The listing also has lines that are not entries, such as the one with TotalLength and the
    // verdict. They do not parse as number, name, size and offset, and are passed over.
    if (!(fields >> entry >> name >> size >> at)) continue;
    // Catches an entry that is left out, repeated or out of order, and keeps the index into sizes
    // within its range, so it has to be fatal.
    ASSERT_EQ(entry, next) << line;
    EXPECT_EQ(name, BuiltInFileName(entry)) << line;
    EXPECT_EQ(size, sizes[entry - 1]) << line;
    EXPECT_EQ(at, offset) << line;
    offset += sizes[entry - 1];
    ++next;
  }
  // After the last entry next is 21. Without this check a listing with no entries at all, or one
  // cut short, would pass.
  EXPECT_EQ(next, kEntryCount + 1) << listing;
}

// The usual case: the default launcher and the sizes of release 2208. The file is checked against
// the layout computed in this test program, and then the tool's own listing is checked against the
// same sizes, so build and list cannot agree on a shared mistake.
TEST(ReleaseBuild, Release2208SizesLaidOutAndListed) {
  TempFolder work;
  const std::string release = BuildTestRelease(work.path());
  ASSERT_FALSE(release.empty());
  const std::vector<uint8_t> launcher = ReadHostFile(kLauncher);
  ASSERT_GE(launcher.size(), static_cast<size_t>(kMinExecutableLength));

  ExpectLayout(release, launcher, Release2208Sizes());
  const std::vector<uint8_t> bytes = ReadHostFile(release);
  EXPECT_EQ(bytes.size(), static_cast<size_t>(kRelease2208Length));
  // The launcher ends well before the trailer keys: they are zero fill and the trailer is stored
  // as it is.
  const std::vector<uint8_t> plain = PlainTrailer(Release2208Sizes());
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), bytes.begin() + kTrailerOffset));

  struct stat status;
  // The mask keeps the permission bits and the setuid, setgid and sticky bits, and drops the file
  // type. A release is started as a program, so it needs its execute bits.
  ASSERT_EQ(stat(release.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0755u);

  const ToolRun list = RunReleaseTool({"list", release});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_NE(list.out.find("TotalLength 2184980"), std::string::npos) << list.out;
  ExpectListed(list.out, Release2208Sizes());
  // The newlines on both sides make it a line of its own, not a word within another message.
  EXPECT_NE(list.out.find("\naccepted\n"), std::string::npos) << list.out;
}

// An executable that reaches into the trailer keys scrambles the trailer; list reads it back.
TEST(ReleaseBuild, ScrambledTrailerReadsBack) {
  TempFolder work;
  // Small uneven sizes show up an offset that is off by one, and the empty first entry has to
  // share its offset with the second. They add up to 32964 bytes, so the release is 46424 + 32964
  // = 79388 bytes long.
  const std::vector<int32_t> sizes = {0,  1,  2,  3,  16384, 16385, 7,  8,  9,  10,
                                      11, 12, 13, 14, 15,    16,    17, 18, 19, 20};
  // The keys of the trailer begin 1,000 bytes before it, at 45000, and end at 45423. An executable
  // of 45900 bytes covers them all, and since none of its bytes is zero, every trailer byte is
  // changed.
  const std::vector<uint8_t> exe = PatternedExecutable(45900);
  WriteBytes(work.path() + "/exe", exe);
  const std::string release = BuildTestRelease(work.path(), sizes, work.path() + "/exe");
  ASSERT_FALSE(release.empty());
  ExpectLayout(release, exe, sizes);
  const std::vector<uint8_t> bytes = ReadHostFile(release);
  const std::vector<uint8_t> plain = PlainTrailer(sizes);
  // Shows that the trailer really is scrambled here; otherwise the listing below would prove
  // nothing about undoing it.
  EXPECT_FALSE(std::equal(plain.begin(), plain.end(), bytes.begin() + kTrailerOffset));

  const ToolRun list = RunReleaseTool({"list", release});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_NE(list.out.find("TotalLength " + std::to_string(bytes.size())), std::string::npos)
      << list.out;
  ExpectListed(list.out, sizes);
}

// The folder must be on a file system that tells upper from lower case, because two names that
// differ only in case stand side by side in it.
TEST(ReleaseBuild, ProductFilesFoundWhateverTheirCase) {
  TempFolder work;
  const std::string product = work.path() + "/product";
  fs::create_directories(product);
  const std::vector<int32_t> sizes(kEntryCount, 100);
  WriteProductFiles(product, sizes);
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    // Entry 2 keeps its exact name, to compete with the lower-case file written below.
    if (entry == 2) continue;
    std::string other = BuiltInFileName(entry);
    std::transform(other.begin(), other.end(), other.begin(), ::tolower);
    // Odd entries end up all in lower case, even ones with a capital first letter, so the match
    // cannot rest on one fixed spelling.
    if (entry % 2 == 0) other[0] = static_cast<char>(::toupper(other[0]));
    fs::rename(product + "/" + BuiltInFileName(entry), product + "/" + other);
  }
  // An exact match wins over a name in another case.
  WriteBytes(product + "/vlutil.exe", {1, 2, 3});
  const std::string out = work.path() + "/OUT.EXE";
  const ToolRun run = RunReleaseTool({"build", "-o", out, product});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Had the rival of 3 bytes been taken for entry 2, its size, the offsets after it and the total
  // length would all differ from those for 100 bytes.
  ExpectLayout(out, ReadHostFile(kLauncher), sizes);
}

// One build that must fail. The test calls setUp when the 20 product files of 10 bytes are in
// place, runs the tool with the arguments it returns, and then asks lines for the expected
// messages, which contain the paths of that run.
struct Refusal {
  const char* name;
  // Prepares the product folder and returns the arguments after "build".
  std::function<std::vector<std::string>(const std::string& work, const std::string& product)>
      setUp;
  // In this table 2 goes with a file or folder that cannot be opened, read or written as needed,
  // and 1 with input that can be read but makes no valid release.
  int exitCode;
  // The beginning of each line on standard error, in order.
  std::function<std::vector<std::string>(const std::string& work, const std::string& product)>
      lines;
  // googletest finds this by argument-dependent lookup and shows the case by its name instead of
  // dumping the bytes of the struct.
  friend void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }
};

// The extra arguments go after the product folder, so the cases that use them also show that an
// option may follow the folder. KeyPositionOutsideExecutable puts its options first instead.
std::vector<std::string> BuildArgs(const std::string& work, const std::string& product,
                                   std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"-o", work + "/OUT.EXE", product};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Errors and warnings share this form; a warning has "warning: " at the start of its reason.
std::string BuildLine(const std::string& subject, const std::string& reason) {
  return "velomar-release build: " + subject + ": " + reason;
}

const Refusal kRefusals[] = {
    {"EveryMissingProductFileNamed",
     [](const std::string& work, const std::string& product) {
       // Two files are gone, and both must be named in one run: the tool may not stop at the
       // first.
       fs::remove(product + "/VL.EXE");
       fs::remove(product + "/VLHELP.IDX");
       return BuildArgs(work, product);
     },
     2,
     [](const std::string&, const std::string& product) {
       return std::vector<std::string>{
           BuildLine(product + "/VL.EXE", "No such file or directory"),
           BuildLine(product + "/VLHELP.IDX", "No such file or directory")};
     }},
    {"ProductNameIsAFolder",
     [](const std::string& work, const std::string& product) {
       fs::remove(product + "/VL02.158");
       // The folder has the name in lower case, and the message must give the name as found on
       // disk, not the built-in one.
       fs::create_directories(product + "/vl02.158");
       return BuildArgs(work, product);
     },
     2,
     [](const std::string&, const std::string& product) {
       return std::vector<std::string>{BuildLine(product + "/vl02.158", "Is a directory")};
     }},
    {"ExecutableLongerThan46000",
     [](const std::string& work, const std::string& product) {
       // One byte over the limit. The pattern begins with MZ, so the length is what gets it
       // refused.
       WriteBytes(work + "/exe", PatternedExecutable(46001));
       return BuildArgs(work, product, {"--exe", work + "/exe"});
     },
     1,
     [](const std::string& work, const std::string&) {
       return std::vector<std::string>{BuildLine(work + "/exe", "46001 bytes, longer than")};
     }},
    {"ExecutableNotAnMzProgram",
     [](const std::string& work, const std::string& product) {
       std::vector<uint8_t> exe = PatternedExecutable(40000);
       exe[0] = 0x7F;  // as an ELF program begins
       WriteBytes(work + "/exe", exe);
       return BuildArgs(work, product, {"--exe=" + work + "/exe"});
     },
     1,
     [](const std::string& work, const std::string&) {
       return std::vector<std::string>{BuildLine(work + "/exe", "not an MS-DOS program")};
     }},
    {"ExecutableEmpty",
     [](const std::string& work, const std::string& product) {
       // An empty file is also too short, but the expected message is about the kind of program:
       // the test for MZ comes before the one for the shortest length.
       WriteBytes(work + "/exe", {});
       return BuildArgs(work, product, {"--exe", work + "/exe"});
     },
     1,
     [](const std::string& work, const std::string&) {
       return std::vector<std::string>{BuildLine(work + "/exe", "not an MS-DOS program")};
     }},
    {"ExecutableMissing",
     [](const std::string& work, const std::string& product) {
       return BuildArgs(work, product, {"--exe", work + "/exe"});
     },
     2,
     [](const std::string& work, const std::string&) {
       return std::vector<std::string>{BuildLine(work + "/exe", "No such file or directory")};
     }},
    {"KeyPositionOutsideExecutable",
     [](const std::string& work, const std::string& product) {
       // One byte less than the shortest executable that is accepted, and again beginning with MZ,
       // so that the check of the key positions is reached.
       WriteBytes(work + "/exe", PatternedExecutable(kMinExecutableLength - 1));
       return std::vector<std::string>{"--exe", work + "/exe", "-o", work + "/OUT.EXE", product};
     },
     1,
     [](const std::string& work, const std::string&) {
       return std::vector<std::string>{BuildLine(
           work + "/exe", std::to_string(kMinExecutableLength - 1) + " bytes, too short to hold "
                                                                     "the key positions")};
     }},
    {"ReleaseOver2GB",
     [](const std::string& work, const std::string& product) {
       // Sparse: the builder must refuse from the sizes, before it reads any of it.
       fs::resize_file(product + "/VLHELP.TXT", 2147483647 - 46424 - 19 * 10 + 1);
       // The header area of 46424 bytes, 19 files of 10 bytes and this one add up to 2147483648,
       // one more than a signed 32-bit number holds.
       return BuildArgs(work, product);
     },
     1,
     [](const std::string& work, const std::string&) {
       return std::vector<std::string>{BuildLine(work + "/OUT.EXE",
                                                 "the release would be 2147483648 bytes, more than "
                                                 "2147483647")};
     }},
    {"OutputFolderMissing",
     [](const std::string& work, const std::string& product) {
       return std::vector<std::string>{"-o", work + "/missing/OUT.EXE", product};
     },
     2,
     [](const std::string& work, const std::string&) {
       return std::vector<std::string>{
           BuildLine(work + "/missing/OUT.EXE", "No such file or directory")};
     }},
    {"OutputIsAFolder",
     [](const std::string& work, const std::string& product) {
       // The folder has the name of the output file; the test looks into it afterwards, since a
       // leftover inside would not show in the list of the work folder.
       fs::create_directories(work + "/OUT.EXE");
       return BuildArgs(work, product);
     },
     2,
     [](const std::string& work, const std::string&) {
       return std::vector<std::string>{BuildLine(work + "/OUT.EXE", "Is a directory")};
     }},
};

class ReleaseBuildRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(ReleaseBuildRefusal, ExitCodeLinesAndNothingWritten) {
  TempFolder work;
  const std::string product = work.path() + "/product";
  fs::create_directories(product);
  WriteProductFiles(product, std::vector<int32_t>(kEntryCount, 10));
  // Runs before the folder is listed, so that files the case makes itself, such as exe, count as
  // there before the build.
  const std::vector<std::string> args = GetParam().setUp(work.path(), product);
  std::vector<std::string> before;
  for (const auto& entry : fs::directory_iterator(work.path()))
    before.push_back(entry.path().filename());
  // A directory iterator gives its entries in no particular order, so both lists are sorted before
  // they are compared.
  std::sort(before.begin(), before.end());

  std::vector<std::string> command = {"build"};
  command.insert(command.end(), args.begin(), args.end());
  const ToolRun run = RunReleaseTool(command);
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
  ExpectLinesBeginWith(run.err, GetParam().lines(work.path(), product));
  // A refused build reports on standard error alone; the summary line on standard output belongs
  // to a finished release.
  EXPECT_TRUE(run.out.empty()) << run.out;

  std::vector<std::string> after;
  for (const auto& entry : fs::directory_iterator(work.path()))
    after.push_back(entry.path().filename());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before) << "the build left something behind";
  if (fs::is_directory(work.path() + "/OUT.EXE")) {
    EXPECT_TRUE(fs::is_empty(work.path() + "/OUT.EXE"));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ReleaseBuildRefusal, testing::ValuesIn(kRefusals), CaseName());

// A product file of another size than release 2208's, and a file that is none of the 20 (here
// one that loses to the exact name), are named in warnings; the release is built all the same.
TEST(ReleaseBuild, WarnsOfOtherSizesAndExtraFiles) {
  TempFolder work;
  const std::string product = work.path() + "/product";
  fs::create_directories(product);
  std::vector<int32_t> sizes = Release2208Sizes();
  const std::string out = work.path() + "/OUT.EXE";

  WriteProductFiles(product, sizes);
  ToolRun run = RunReleaseTool({"build", "-o", out, product});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "") << "release 2208's sizes and nothing else";

  // The fourth entry, VL02.158, shrinks from 10706 bytes to 100. Its size differs from release
  // 2208's, but that is a warning and no reason to refuse.
  sizes[3] = 100;
  WriteProductFiles(product, sizes);
  WriteBytes(product + "/README.TXT", {'x'});
  WriteBytes(product + "/vl.exe", {'x'});
  run = RunReleaseTool({"build", "-o", out, product});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The order is part of the check: the size first, then the two extra files. The product folder
  // holds no OUT.EXE, so the release of the first run is not among them.
  ExpectLinesBeginWith(run.err,
                       {BuildLine(product + "/VL02.158",
                                  "warning: 100 bytes, where release 2208's VL02.158 has 10706"),
                        BuildLine(product + "/README.TXT", "warning: not a product file"),
                        BuildLine(product + "/vl.exe", "warning: not a product file")});
  ExpectLayout(out, ReadHostFile(kLauncher), sizes);
  // With the one changed size the total is 2184980 - 10706 + 100 = 2174374 bytes.
  EXPECT_EQ(run.out,
            out + ": " + std::to_string(kRelease2208Length - 10706 + 100) + " bytes, 20 entries\n");
}

// --dos takes the MS-DOS installer from where the build tree, like cmake --install, puts it
// beside the tool.
TEST(ReleaseBuild, DosOptionTakesTheMsDosInstaller) {
  const std::string dosInstaller = VELOMAR_BINARY_DIR "/share/velomar/VLINSTAL.EXE";
  if (!fs::exists(VELOMAR_BINARY_DIR "/dos/VLINSTAL.EXE")) GTEST_SKIP() << "no MS-DOS build";
  TempFolder work;
  const std::string product = work.path() + "/product";
  fs::create_directories(product);
  WriteProductFiles(product);
  const std::string out = work.path() + "/OUT.EXE";
  const ToolRun run = RunReleaseTool({"build", "--dos", "-o", out, product});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Both copies must be the same, or the layout check below would compare the release with an
  // installer from another build.
  EXPECT_EQ(ReadHostFile(dosInstaller), ReadHostFile(VELOMAR_BINARY_DIR "/dos/VLINSTAL.EXE"));
  ExpectLayout(out, ReadHostFile(dosInstaller), Release2208Sizes());
  const ToolRun help = RunReleaseTool({"build", "--help"});
  EXPECT_NE(help.out.find(dosInstaller), std::string::npos) << help.out;
}

// A failed build leaves an earlier release under the same name as it was.
TEST(ReleaseBuild, FailedBuildKeepsEarlierRelease) {
  TempFolder work;
  const std::string release = BuildTestRelease(work.path(), std::vector<int32_t>(kEntryCount, 5));
  ASSERT_FALSE(release.empty());
  // Kept in memory, because the next build is given the same path for its output.
  const std::vector<uint8_t> earlier = ReadHostFile(release);
  fs::remove(work.path() + "/product/VL.EXE");
  const ToolRun run = RunReleaseTool({"build", "-o", release, work.path() + "/product"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(ReadHostFile(release), earlier);
}

// One file that list must refuse. The test first builds a good release, whose 20 entries of 10
// bytes make 46424 + 200 = 46624 bytes, and hands its path to make, which may damage it or return
// another path.
struct ListCase {
  const char* name;
  // Makes the file to list from a good release of 20 entries of 10 bytes; returns its path.
  std::function<std::string(const std::string& work, const std::string& release)> make;
  // As for build: 2 when the file cannot be read, 1 when it can but is not an acceptable release.
  int exitCode;
  bool listed;          // a release whose entries are shown, with the reason it is refused
  const char* message;  // the one line on standard error is "velomar-release list: FILE: " it
  friend void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }
};

// Overwrites four bytes in place with the plain value. This works on the trailer because these
// releases begin with the short launcher: the trailer keys are zero there, so stored and plain
// bytes are equal. After an executable that reaches the keys, the value would have to be scrambled
// first.
void Patch(const std::string& path, size_t at, uint32_t value) {
  std::vector<uint8_t> bytes = ReadHostFile(path);
  PutNumber(bytes, at, value);
  WriteBytes(path, bytes);
}

const ListCase kListCases[] = {
    {"Missing", [](const std::string& work, const std::string&) { return work + "/NONE.EXE"; }, 2,
     false, "No such file or directory"},
    {"Folder", [](const std::string& work, const std::string&) { return work + "/product"; }, 2,
     false, "Is a directory"},
    {"ShorterThanHeader",
     [](const std::string& work, const std::string&) {
       // One byte short of the header area, the longest file that must fail on its length alone.
       WriteBytes(work + "/SHORT.EXE", std::vector<uint8_t>(46423, 0));
       return work + "/SHORT.EXE";
     },
     1, false, "not a release: 46423 bytes, shorter than the 46424-byte header area"},
    {"NotARelease",
     [](const std::string& work, const std::string&) {
       // Long enough to pass the length check, so the refusal has to come from the table of
       // contents.
       WriteBytes(work + "/ZERO.EXE", std::vector<uint8_t>(60000, 0));
       return work + "/ZERO.EXE";
     },
     1, false, "not a release: its table of contents"},
    {"AProgramThatIsNoRelease",
     [](const std::string&, const std::string&) {
       return std::string(VELOMAR_BINARY_DIR "/velomar-install");
     },
     1, false, "not a release: its table of contents"},
    {"LengthDiffers",
     [](const std::string&, const std::string& release) {
       // The file grows to 46625 bytes while its trailer still says 46624. The temporary stream is
       // closed at the end of this statement, so the byte is on file before the path is returned.
       std::ofstream(release, std::ios::binary | std::ios::app) << 'x';
       return release;
     },
     1, true, "the installer would refuse it: TotalLength"},
    {"EntryPastTheEnd",
     [](const std::string&, const std::string& release) {
       // Entry 20 begins at 46424 + 190 = 46614. With 11 bytes it would end at 46625, one byte
       // past the end of the file.
       Patch(release, kSizeField + 4 * 19, 11);
       return release;
     },
     1, true, "the installer would refuse it: entry 20"},
    {"EntryInHeaderArea",
     [](const std::string&, const std::string& release) {
       // The third offset becomes the last byte of the header area, one before the first place an
       // entry may begin.
       Patch(release, kOffsetField + 4 * 2, 46423);
       return release;
     },
     1, true, "the installer would refuse it: entry 3"},
    {"NegativeSize",
     [](const std::string&, const std::string& release) {
       // All bits set is -1 when the size is read as a signed number. It must be refused as a
       // size, not taken for a very large one or added to an offset.
       Patch(release, kSizeField + 4 * 6, 0xFFFFFFFFu);
       return release;
     },
     1, true, "the installer would refuse it: entry 7"},
};

class ReleaseListRefusal : public testing::TestWithParam<ListCase> {};

TEST_P(ReleaseListRefusal, ReasonAndExitCode) {
  TempFolder work;
  const std::string release = BuildTestRelease(work.path(), std::vector<int32_t>(kEntryCount, 10));
  ASSERT_FALSE(release.empty());
  const std::string path = GetParam().make(work.path(), release);
  const ToolRun run = RunReleaseTool({"list", path});
  EXPECT_EQ(run.exitCode, GetParam().exitCode);
  ExpectLinesBeginWith(run.err, {"velomar-release list: " + path + ": " + GetParam().message});
  // A damaged release still shows its entries, so that the bad one can be found, but with the word
  // refused and never accepted. For a file that is no release there is nothing to show.
  if (GetParam().listed) {
    EXPECT_NE(run.out.find("VLHELP.IDX"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("refused: "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("accepted"), std::string::npos) << run.out;
  } else {
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ReleaseListRefusal, testing::ValuesIn(kListCases), CaseName());

// The launcher runs velomar-install on the release file itself. A stand-in installer (a shell
// script) shows what it was given.
void WriteShowingInstaller(const std::string& path, const std::string& tag) {
  // The script uses just /bin/sh by its full path and the shell's own echo, so it runs even when
  // PATH holds a single test folder. Exit code 7 is an arbitrary one that shows whether the
  // launcher passes the installer's code on.
  std::ofstream(path) << "#!/bin/sh\necho \"" << tag
                      << " release=$VELOMAR_RELEASE args=$*\"\nexit 7\n";
  fs::permissions(path, fs::perms::owner_all);
}

TEST(HostLauncher, HandsTheReleaseToTheInstaller) {
  TempFolder work;
  const std::string release = BuildTestRelease(work.path(), std::vector<int32_t>(kEntryCount, 3));
  ASSERT_FALSE(release.empty());
  const std::string bin = work.path() + "/bin";
  fs::create_directories(bin);
  WriteShowingInstaller(bin + "/velomar-install", "path");
  const std::string pathOnly = "PATH=" + bin;

  // Found on PATH; started by a relative name from the release's folder.
  ToolRun run = RunProgram("./VL2208SL.EXE", {"X", "two words"}, {pathOnly}, work.path());
  // The 7 of the script must come out as the exit code of the release itself.
  EXPECT_EQ(run.exitCode, 7) << run.err;
  // The release was started as ./VL2208SL.EXE, yet the installer must be given its full path,
  // which stays valid from another folder.
  EXPECT_EQ(run.out, "path release=" + release + " args=X two words\n");

  // One next to the release wins over PATH.
  WriteShowingInstaller(work.path() + "/velomar-install", "beside");
  run = RunProgram(release, {}, {pathOnly});
  EXPECT_EQ(run.out, "beside release=" + release + " args=\n");

  // Neither: one line and exit code 200.
  fs::remove(work.path() + "/velomar-install");
  // Both copies have to go, since either of them would be found.
  fs::remove(bin + "/velomar-install");
  run = RunProgram(release, {}, {pathOnly});
  EXPECT_EQ(run.exitCode, 200);
  EXPECT_EQ(LineCount(run.err), 1) << run.err;
  EXPECT_NE(run.err.find("velomar-install"), std::string::npos) << run.err;
}

// An empty element of PATH, at its start, in its middle or at its end, is the current directory,
// as the shell takes it.
TEST(HostLauncher, AnEmptyPathElementIsTheCurrentDirectory) {
  TempFolder work;
  const std::string release = BuildTestRelease(work.path(), std::vector<int32_t>(kEntryCount, 3));
  ASSERT_FALSE(release.empty());
  // A folder of its own for the script: next to the release the launcher would find it without
  // looking at PATH.
  const std::string here = work.path() + "/here";
  fs::create_directories(here);
  WriteShowingInstaller(here + "/velomar-install", "current");
  // The last value is empty as a whole, which counts as a single empty element.
  for (const char* path : {"PATH=:/usr/bin", "PATH=/usr/bin::/bin", "PATH=/usr/bin:", "PATH="}) {
    SCOPED_TRACE(path);
    const ToolRun run = RunProgram(release, {"A"}, {path}, here);
    EXPECT_EQ(run.exitCode, 7) << run.err;
    EXPECT_EQ(run.out, "current release=" + release + " args=A\n");
  }
  // Without the empty element the current directory is not searched.
  const ToolRun run = RunProgram(release, {}, {"PATH=/usr/bin:/bin"}, here);
  // Holds as long as neither /usr/bin nor /bin on the machine has a velomar-install of its own.
  EXPECT_EQ(run.exitCode, 200) << run.out;
}

// The real installer, started through the launcher, refuses a parameter.
TEST(HostLauncher, RealInstallerRefusesParameters) {
  TempFolder work;
  const std::string release = BuildTestRelease(work.path(), std::vector<int32_t>(kEntryCount, 3));
  ASSERT_FALSE(release.empty());
  const ToolRun run = RunProgram("./VL2208SL.EXE", {"X"},
                                 {std::string("PATH=") + VELOMAR_BINARY_DIR + ":/usr/bin:/bin",
                                  "VELOMAR_DRIVE_C=" + work.path()},
                                 work.path());
  // Here 200 is the installer's own refusal handed on; the launcher gives the same code when it
  // finds no installer, so the text below tells the two apart.
  EXPECT_EQ(run.exitCode, 200) << run.err;
  EXPECT_NE(run.out.find("No parameters are applicable"), std::string::npos) << run.out << run.err;
}

// Run by itself, not by a release, the installer refuses as specified on standard output and
// says on standard error what it is and how it is started; started by a release it says nothing
// more.
TEST(HostLauncher, InstallerRunByItselfSaysHowItIsStarted) {
  TempFolder work;
  const std::string release = BuildTestRelease(work.path(), std::vector<int32_t>(kEntryCount, 3));
  ASSERT_FALSE(release.empty());
  const std::vector<std::string> env = {
      "VELOMAR_RELEASE=", "VELOMAR_DRIVE_C=/",
      std::string("PATH=") + VELOMAR_BINARY_DIR + ":/usr/bin:/bin"};
  const std::string installer = VELOMAR_BINARY_DIR "/velomar-install";
  const char* kNote =
      "velomar-install: the Velomar 2208 installer, started by its release file; no parameters.\n"
      "velomar-install: to install, run ./VL2208SL.EXE in the folder of VL2208SL.ZIP "
      "(velomar-install(1)).\n";
  // The second case has two reasons to be refused, and the parameter is the one reported. The
  // third gets the same refusal through the launcher, but without the note.
  const struct {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    const char* refusal;
    std::string note;
  } cases[] = {
      {"by itself", installer, {}, "Release file invalid\n", kNote},
      {"by itself with a parameter", installer, {"X"}, "No parameters are applicable\n", kNote},
      {"through the release", release, {"X"}, "No parameters are applicable\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun run = RunProgram(c.program, c.args, env, work.path());
    EXPECT_EQ(run.exitCode, 200);
    // Compared as a whole, not searched, so one extra line on either stream fails the case.
    EXPECT_EQ(run.out, c.refusal);
    EXPECT_EQ(run.err, c.note);
  }
}

}  // namespace
