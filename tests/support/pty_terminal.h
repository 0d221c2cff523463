// The terminal front end (CursesFrontEnd, colour or monochrome as the display kind that start-up
// detects) started on the terminal side of an 80x25 pty whose other side is read all the time, so
// that the front end never blocks; what arrives there is counted and kept. It is the front end in
// use while it lives, and the one in use before comes back afterwards. TERM is xterm-256color
// meanwhile. Header only, over platform/host/terminal/host_testing.h, so that the terminal
// benchmark uses it as the front end's tests do.
#pragma once

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/host/terminal/host_testing.h"
#include "platform/host/terminal/terminal_curses.h"
#include "tests/support/scoped_env.h"

class PtyTerminal {
 public:
  // The front end reads the terminal through read (nullptr: read(2)), which may fail as read(2)
  // does.
  explicit PtyTerminal(bool monochrome = false, CursesFrontEnd::ReadFunction read = nullptr) {
    winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    setenv("TERM", "xterm-256color", 1);
    if (pipe(stop_) != 0) return;
    // The reader also watches a pipe: closing the master while a read of it is blocked would not
    // end that read, and the terminal side would never see the hang-up.
    reader_ = std::thread([this] { Read(); });
    HostResetScreen();
    outside_ = &HostFrontEnd();
    frontEnd_.emplace(slave_, monochrome, read);
    HostUseFrontEnd(*frontEnd_);
    frontEnd_->Start();
    attached_ = true;
  }
  ~PtyTerminal() {
    if (attached_) {
      frontEnd_->Restore();
      HostUseFrontEnd(*outside_);
    }
    if (slave_ >= 0) close(slave_);
    HangUp();
    HostResetScreen();
  }
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  bool ready() const { return attached_; }
  // The bells the front end has rung.
  int Bells() const { return frontEnd_->Bells(); }
  // Types bytes on the terminal, as a user's keys.
  void Type(const std::string& bytes) {
    [[maybe_unused]] const ssize_t n = write(master_, bytes.data(), bytes.size());
  }
  // Stops the reader first, then closes the master, so the terminal side sees the hang-up.
  void HangUp() {
    if (reader_.joinable()) {
      [[maybe_unused]] const ssize_t n = write(stop_[1], "x", 1);
      reader_.join();
    }
    if (master_ >= 0) close(master_);
    master_ = -1;
    for (int& fd : stop_) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
  }
  // The bytes the front end sends while step changes cells (as they change it shows them
  // itself, at most every 20 ms) and for the show of the cells after it. Both
  // counts are taken once nothing has arrived for quietChecks checks quietMicros apart.
  template <typename Step>
  size_t BytesOf(Step step, int quietMicros, int quietChecks) {
    const size_t before = Settle(quietMicros, quietChecks);
    step();
    frontEnd_->Show();
    return Settle(quietMicros, quietChecks) - before;
  }
  // The bytes of a show of the cells as they are: what the front end sent before, as they
  // changed, does not count.
  size_t Show(int quietMicros, int quietChecks) {
    return BytesOf([] {}, quietMicros, quietChecks);
  }
  // Everything the front end has sent.
  std::string Output() {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
  }

 private:
  void Read() {
    char buffer[4096];
    for (;;) {
      pollfd fds[2] = {{master_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (fds[1].revents != 0) break;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      std::lock_guard<std::mutex> lock(mutex_);
      output_.append(buffer, static_cast<size_t>(n));
    }
  }
  size_t Bytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_.size();
  }
  size_t Settle(int quietMicros, int quietChecks) {
    size_t seen = Bytes();
    for (int quiet = 0; quiet < quietChecks;) {
      usleep(static_cast<useconds_t>(quietMicros));
      const size_t now = Bytes();
      quiet = now == seen ? quiet + 1 : 0;
      seen = now;
    }
    return seen;
  }

  int master_ = -1, slave_ = -1;
  int stop_[2] = {-1, -1};
  bool attached_ = false;
  std::optional<CursesFrontEnd> frontEnd_;
  TerminalFrontEnd* outside_ = nullptr;  // in use before, and again afterwards
  ScopedEnv term_{"TERM"};               // put back once the front end has let go of the pty
  std::thread reader_;
  std::mutex mutex_;
  std::string output_;
};
