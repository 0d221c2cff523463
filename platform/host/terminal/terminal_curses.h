// The terminal front end on ncurses: the cells in code page 437 glyphs and DOS colours on the
// normal screen (not the alternate one), sent through terminal_output.h, keys decoded from what
// the terminal sends. ncurses keeps the terminal's modes and type. ncurses has one terminal at a
// time, so one CursesFrontEnd at a time holds it (from Start until Restore).
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstddef>

#include "platform/host/terminal/terminal_front_end.h"

class CursesFrontEnd final : public TerminalFrontEnd {
 public:
  using ReadFunction = ssize_t (*)(int fd, void* buffer, size_t count);

  // The program's terminal on inFd and outFd (standard input and output). The display is
  // monochrome when NO_COLOR is set or the type that TERM names has fewer than 8 colours; asking
  // ends the program (a message, exit code 200) when outFd is a terminal that cannot show the
  // screen (TERM not set, a type unknown here, one that cannot move the cursor).
  CursesFrontEnd(int inFd, int outFd) noexcept;
  // A terminal of the caller's on fd (a pty, in the terminal tests and the benchmark), with the
  // display kind given; its input is read through read, which may fail as read(2) does.
  CursesFrontEnd(int fd, bool monochrome, ReadFunction read = nullptr) noexcept;
  // Gives the terminal back if it still holds it.
  ~CursesFrontEnd() override;

  bool Monochrome() override;
  // Ends the program with a message and exit code 200 when either side is not a terminal or its
  // type cannot be used. A terminal smaller than 80x25 gets a notice until it grows (then the
  // cells are shown); Esc meanwhile ends the program with a message and exit code 200.
  void Start() override;
  // The terminal is brought up to date at most every 20 ms as cells change.
  void CellsChanged() override;
  void Show() override;
  void PollKeys() override;
  void WaitForKeys() override;
  // Modes restored, cursor visible at the crt cursor, the last screen kept; never started, the
  // console text as plain lines instead.
  void Restore() override;
  bool ShownOnTerminal() const override;
  void Suspend() override;
  void Resume() override;

 protected:
  void Ring() override;

 private:
  bool Holding() const noexcept;

  int inFd_;
  int outFd_;
  ReadFunction read_ = nullptr;
  bool monochromeDecided_ = false;
  bool monochrome_ = false;
  bool started_ = false;
  timespec lastShow_ = {};
};
