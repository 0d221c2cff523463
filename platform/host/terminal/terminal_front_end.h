// A front end of the host: where the 80x25 cells are shown and where the keys come from. The host
// has one in use at a time (terminal.h): the program's own, chosen from the environment as the
// program starts (front_end_choice.h), or one that a harness (a test, a benchmark, a fuzz target)
// puts in place. The backends:
//   CursesFrontEnd     a terminal, through ncurses (terminal_curses.h)
//   KeyScriptFrontEnd  the keys of a key script file, nothing shown (key_script_front_end.h)
//   InProcessFrontEnd  keys that the program in the same process gives, nothing shown
//                      (in_process_front_end.h)
// The cells, the BIOS cursor and the keyboard buffer are the host's own (terminal.h); a front end
// reads the cells and cursor and delivers keys into the buffer (KeyboardDeliver).
#pragma once

class TerminalFrontEnd {
 public:
  TerminalFrontEnd() = default;
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;
  virtual ~TerminalFrontEnd() = default;

  // Whether the display is monochrome, decided without showing anything. First asked as the
  // program starts, before anything is read from the release: a front end that cannot show the
  // screen may end the program there (a message and exit code 200).
  virtual bool Monochrome() = 0;
  // Takes over what it shows on and reads from. Called before every use of the keyboard; only the
  // first call does anything. May end the program with a message and exit code 200.
  virtual void Start() = 0;
  // A cell changed: a front end that shows the cells catches up now and then, not per cell.
  virtual void CellsChanged() {}
  // Shows the cells and the cursor as they are now.
  virtual void Show() {}
  // Moves keys that have arrived into the keyboard buffer without waiting.
  virtual void PollKeys() {}
  // Shows the cells, then waits until at least one key has been placed in the keyboard buffer or
  // input has ended (KeyboardSetEndOfInput).
  virtual void WaitForKeys() = 0;
  // Rings the bell, and counts it.
  void Bell() noexcept {
    ++bells_;
    Ring();
  }
  int Bells() const noexcept { return bells_; }
  // The program ends: gives back what Start took over, the last screen staying as it is; a front
  // end that never showed the cells writes the console text as plain lines (console_text.h).
  virtual void Restore() = 0;
  // Whether the screens were shown on a terminal, which the user then has back.
  virtual bool ShownOnTerminal() const { return false; }
  // A child program has the terminal from Suspend until Resume, which shows the cells again.
  virtual void Suspend() {}
  virtual void Resume() {}

 protected:
  virtual void Ring() {}
  void ForgetBells() noexcept { bells_ = 0; }

 private:
  int bells_ = 0;
};
