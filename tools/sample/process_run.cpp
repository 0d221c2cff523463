/*
 * Runs a program to its end and returns its exit status with what it wrote. The output goes to two
 * temporary files, not pipes, so a child that writes a lot cannot block on a full pipe while the
 * parent sits in waitpid; the files are read once it has ended.
 */
#include "sample/process_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

// A new empty file for the child's output, already unlinked: it lives as long as fd.
int CaptureFile() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velomar-run-XXXXXX").string();
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) unlink(pattern.c_str());
  return fd;
}

std::string ReadBack(int fd) {
  std::string text;
  // The child's descriptors share this file offset, which its writes have moved forward.
  if (lseek(fd, 0, SEEK_SET) != 0) return text;
  char block[65536];
  for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) text.append(block, n);
  return text;
}

}  // namespace

ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, const std::string& cwd) {
  ProcessRun run;
  const int out = CaptureFile(), err = CaptureFile();
  if (out < 0 || err < 0) {
    if (out >= 0) close(out);
    if (err >= 0) close(err);
    return run;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    if (dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    for (const std::string& setting : env) putenv(const_cast<char*>(setting.c_str()));
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    // Comes after putenv and chdir, so a PATH set in env counts and a relative program with a
    // slash is looked up from cwd.
    execvp(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child) {
    // True even when exec failed: the child then exits with 127, which a program may also return
    // itself.
    run.ran = true;
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.out = ReadBack(out);
    run.err = ReadBack(err);
  }
  close(out);
  close(err);
  return run;
}
