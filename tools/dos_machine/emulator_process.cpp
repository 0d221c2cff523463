/*
 * Runs one child process by fork and exec and tracks it in pid_: -1 stands for none, another value
 * for a child not yet reaped. Start sets it; the paths that reap the child put it back to -1 and
 * leave the wait status in status_, which WaitUntil decodes. RunWithTimeLimit chains the steps:
 * start, wait, kill, then read the log.
 */
#include "dos_machine/emulator_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "dos_machine/machine_files.h"

extern char** environ;

bool EmulatorProcess::Start(std::vector<std::string> args, std::vector<std::string> env,
                            const std::string& logFile) {
  std::vector<char*> argv, envp;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  for (std::string& variable : env) envp.push_back(variable.data());
  envp.push_back(nullptr);

  // The child reports a failed exec through a pipe that a successful one closes.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    error_ = "pipe: " + std::string(std::strerror(errno));
    return false;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_RDONLY);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    if (null >= 0) dup2(null, 0);
    execvpe(argv[0], argv.data(), envp.data());
    const int error = errno;
    (void)!write(report[1], &error, sizeof error);
    // _exit skips the exit handlers and stdio buffers that fork copied from the parent.
    _exit(127);
  }
  // The parent's write end has to go before the read below, which would otherwise never see the
  // end of the pipe and block after a successful exec.
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    error_ = "fork: " + std::string(std::strerror(errno));
    return false;
  }
  int execError = 0;
  // No bytes mean that exec closed the pipe; a whole int is the errno of its failure.
  const bool failed = read(report[0], &execError, sizeof execError) == sizeof execError;
  close(report[0]);
  pid_ = pid;
  if (failed) {
    waitpid(pid_, &status_, 0);
    pid_ = -1;
    error_ = "cannot run " + args[0] + ": " + std::strerror(execError);
    return false;
  }
  return true;
}

bool EmulatorProcess::Ended() {
  if (pid_ < 0) return true;
  if (waitpid(pid_, &status_, WNOHANG) != pid_) return false;
  pid_ = -1;
  return true;
}

bool EmulatorProcess::WaitUntil(Deadline deadline, int* exitStatus) {
  // Ended is asked before the clock, so a program found ended counts even when the deadline has
  // just passed. On a timeout *exitStatus stays as it was.
  while (!Ended()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  *exitStatus = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  return true;
}

void EmulatorProcess::Kill() {
  // The pid of a reaped child may belong to another process by now, so it must not be signalled.
  if (pid_ < 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, &status_, 0);
  pid_ = -1;
}

std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names) {
  std::vector<std::string> env;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string text = *variable;
    if (std::find(names.begin(), names.end(), text.substr(0, text.find('='))) == names.end())
      env.push_back(text);
  }
  return env;
}

EmulatorRun RunWithTimeLimit(const std::vector<std::string>& args,
                             const std::vector<std::string>& env, const std::string& logFile,
                             int timeoutSeconds) {
  EmulatorRun run;
  EmulatorProcess process;
  run.started = process.Start(args, env, logFile);
  if (run.started) {
    run.endedInTime = process.WaitUntil(
        std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds), &run.exitStatus);
    // Does nothing after a normal end; after a timeout it reaps the child before the log is read.
    process.Kill();
  }
  run.log = ReadWholeFile(logFile) + process.error();
  if (!run.endedInTime && run.started)
    run.log += "\n(killed after " + std::to_string(timeoutSeconds) + " seconds)";
  return run;
}
