#include "support/release_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "payload/release_layout.h"
#include "payload/release_2208.h"

const std::vector<int32_t>& Release2208Sizes() {
  static const std::vector<int32_t> sizes = [] {
    std::vector<int32_t> table;
    for (const ReleaseFile& file : kRelease2208Files) table.push_back(file.size);
    return table;
  }();
  return sizes;
}

std::vector<uint8_t> ProductBytes(int entry, int32_t size) {
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  // A linear congruential sequence seeded per entry: cheap, varied, repeatable.
  uint32_t state = 0x9E3779B9u * static_cast<uint32_t>(entry) + 12345u;
  for (auto& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

void WriteProductFiles(const std::string& dir, const std::vector<int32_t>& sizes) {
  ASSERT_EQ(sizes.size(), static_cast<size_t>(kEntryCount));
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    const std::string path = dir + "/" + BuiltInFileName(entry);
    const std::vector<uint8_t> bytes = ProductBytes(entry, sizes[entry - 1]);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << path;
  }
}

ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, const std::string& cwd) {
  TempFolder capture;
  const std::string outPath = capture.path() + "/out", errPath = capture.path() + "/err";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  ToolRun run;
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    for (const std::string& setting : env) putenv(const_cast<char*>(setting.c_str()));
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) {
    ADD_FAILURE() << "cannot run " << program;
    return run;
  }
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.out = ReadHostText(outPath);
  run.err = ReadHostText(errPath);
  return run;
}

ToolRun RunReleaseTool(const std::vector<std::string>& args) {
  return RunProgram(VELOMAR_BINARY_DIR "/tools/velomar-release", args);
}

std::string BuildTestRelease(const std::string& dir, const std::vector<int32_t>& sizes,
                             const std::string& exe) {
  const std::string product = dir + "/product";
  const std::string release = dir + "/VL2208SL.EXE";
  std::filesystem::create_directories(product);
  WriteProductFiles(product, sizes);
  std::vector<std::string> args = {"build", "-o", release, product};
  if (!exe.empty()) args.insert(args.end(), {"--exe", exe});
  const ToolRun run = RunReleaseTool(args);
  if (run.exitCode != 0) {
    ADD_FAILURE() << "velomar-release build failed (" << run.exitCode << "): " << run.err;
    return "";
  }
  return release;
}
