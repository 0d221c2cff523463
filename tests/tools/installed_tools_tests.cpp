// The tools as they are installed: the manual pages that the build makes (clean for mandoc's
// lint, naming what the programs read) and what cmake --install lays out, run from there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dos_machine/host_programs.h"
#include "support/host_files.h"
#include "support/release_fixture.h"

namespace {

namespace fs = std::filesystem;

const char* const kPages[] = {"velomar-install.1", "velomar-release.1"};

std::string BuiltPage(const std::string& page) {
  return VELOMAR_BINARY_DIR "/man/" + page;
}

// The page's source with scdoc's escapes of underscores taken out, as a reader sees the names.
std::string PageSource(const std::string& page) {
  std::string text = ReadHostText(VELOMAR_SOURCE_DIR "/man/" + page + ".scd");
  return std::regex_replace(text, std::regex(R"(\\_)"), "_");
}

#define SKIP_UNLESS_PAGES_BUILT()                                                         \
  do {                                                                                    \
    if (!fs::exists(BuiltPage(kPages[0]))) GTEST_SKIP() << "the manual pages need scdoc"; \
  } while (false)

TEST(ManPages, CleanForMandocLint) {
  SKIP_UNLESS_PAGES_BUILT();
  const std::string mandoc = FindOnPath("mandoc");
  if (mandoc.empty()) GTEST_SKIP() << "mandoc is needed";
  for (const char* page : kPages) {
    SCOPED_TRACE(page);
    const ToolRun lint = RunProgram(mandoc, {"-T", "lint", BuiltPage(page)});
    EXPECT_EQ(lint.exitCode, 0);
    EXPECT_EQ(lint.out + lint.err, "");
    const std::string source = PageSource(page);
    for (const char* section :
         {"# SYNOPSIS", "# DESCRIPTION", "# ENVIRONMENT", "# FILES", "# EXIT STATUS", "# EXAMPLES"})
      EXPECT_NE(source.find(std::string("\n") + section + "\n"), std::string::npos) << section;
  }
}

// Every variable that the host installer and the launcher read (by getenv, or named VELOMAR_...
// where the name is put together) has an entry in the installer's page.
TEST(ManPages, InstallerPageNamesEveryVariableItReads) {
  std::set<std::string> variables;
  const std::regex read(R"re(getenv\("([A-Z_]+)"\)|(VELOMAR_[A-Z_]+))re");
  for (const char* folder : {"/platform/host", "/tools/launcher"})
    for (const auto& entry :
         fs::recursive_directory_iterator(VELOMAR_SOURCE_DIR + std::string(folder))) {
      if (!entry.is_regular_file()) continue;
      const std::string code = ReadHostText(entry.path());
      for (std::sregex_iterator m(code.begin(), code.end(), read), end; m != end; ++m)
        variables.insert((*m)[1].matched ? (*m)[1].str() : (*m)[2].str());
    }
  ASSERT_TRUE(variables.count("VELOMAR_RELEASE") && variables.count("COMSPEC"));
  const std::string page = PageSource("velomar-install.1");
  const size_t environment = page.find("\n# ENVIRONMENT\n");
  const size_t files = page.find("\n# FILES\n");
  ASSERT_LT(environment, files);
  const std::string section = page.substr(environment, files - environment);
  // VELOMAR_DRIVE_C is one of the letters of VELOMAR_DRIVE_x.
  const std::regex letter(R"((VELOMAR_[A-Z]+_)[A-Z]$)");
  for (const std::string& variable : variables)
    EXPECT_NE(section.find("*" + std::regex_replace(variable, letter, "$1")), std::string::npos)
        << variable;
}

// The release tool's page has each command and option that its help lists.
TEST(ManPages, ReleaseToolPageNamesEveryCommandAndOption) {
  const std::string page = PageSource("velomar-release.1");
  const std::regex option(R"((^|[ \[|(])(-[a-z]|--[a-z]+)\b)");
  for (const char* command : {"build", "list", "stamp", "check"}) {
    SCOPED_TRACE(command);
    EXPECT_NE(page.find(std::string("\n*") + command + "* "), std::string::npos);
    const std::string help = RunReleaseTool({command, "--help"}).out;
    for (std::sregex_iterator m(help.begin(), help.end(), option), end; m != end; ++m)
      EXPECT_NE(page.find("*" + (*m)[2].str() + "*"), std::string::npos) << (*m)[2].str();
  }
}

// cmake --install puts the programs, the manual pages and the MS-DOS installer into a prefix;
// the installed release tool makes an MS-DOS release with --dos, and the installed installer,
// run by itself, says how it is started.
TEST(InstalledTools, CmakeInstallLaysThemOutAndTheyRun) {
  TempFolder prefix;
  const ToolRun install =
      RunProgram(VELOMAR_CMAKE, {"--install", VELOMAR_BINARY_DIR, "--prefix", prefix.path()});
  ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
  const std::string bin = prefix.Path("bin/");
  for (const char* program : {"velomar-install", "velomar-release"})
    EXPECT_TRUE(fs::is_regular_file(bin + program)) << program;
  if (fs::exists(BuiltPage(kPages[0]))) {
    for (const char* page : kPages)
      EXPECT_EQ(ReadHostFile(prefix.Path("share/man/man1/") + page), ReadHostFile(BuiltPage(page)))
          << page;
  }

  const ToolRun alone =
      RunProgram(bin + "velomar-install", {},
                 {"VELOMAR_RELEASE=", "VELOMAR_DRIVE_C=" + prefix.path()}, prefix.path());
  EXPECT_EQ(alone.exitCode, 200);
  EXPECT_EQ(alone.out, "Release file invalid\n");
  EXPECT_NE(alone.err.find("velomar-install(1)"), std::string::npos) << alone.err;

  const std::string dos = VELOMAR_BINARY_DIR "/dos/VLINSTAL.EXE";
  if (!fs::exists(dos)) return;  // no MS-DOS build: nothing to install under share/
  const std::string installed = prefix.Path("share/velomar/VLINSTAL.EXE");
  ASSERT_EQ(ReadHostFile(installed), ReadHostFile(dos));
  TempFolder work;
  fs::create_directories(work.Path("product"));
  WriteProductFiles(work.Path("product"));
  const ToolRun build =
      RunProgram(bin + "velomar-release",
                 {"build", "--dos", "-o", work.Path("VL2208SL.EXE"), work.Path("product")});
  ASSERT_EQ(build.exitCode, 0) << build.err;
  const std::vector<uint8_t> exe = ReadHostFile(installed),
                             release = ReadHostFile(work.Path("VL2208SL.EXE"));
  ASSERT_GE(release.size(), exe.size());
  EXPECT_TRUE(std::equal(exe.begin(), exe.end(), release.begin()));
  EXPECT_NE(RunProgram(bin + "velomar-release", {"build", "--help"}).out.find(installed),
            std::string::npos);
}

}  // namespace
