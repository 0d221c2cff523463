// A small driver of tmux for terminal tests: a private server (its own socket) with one pane
// running a plain shell, keys sent by tmux's names, the pane read back with or without
// attributes. The server is killed when the driver goes away.
#pragma once

#include <string>
#include <vector>

class Tmux {
 public:
  // True when a tmux program can be run here.
  static bool Available();

  // Starts the server with a shell (prompt "$ ") in a width x height pane; the shell has TERM
  // term, LANG C.UTF-8 and the variables in environment ("NAME=value"), nothing else.
  Tmux(int width, int height, const std::string& term = "tmux-256color",
       const std::vector<std::string>& environment = {});
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  bool started() const { return started_; }
  // A command line typed into the shell, then Enter.
  void Type(const std::string& commandLine);
  // Keys by tmux's names (F1, Up, BSpace, Escape, C-c, ...).
  void SendKeys(const std::vector<std::string>& keys);
  // Text sent as it stands (UTF-8).
  void SendText(const std::string& text);
  // The pane as text, lines that tmux wrapped joined again and trailing blanks cut; with
  // escapes, row by row with the attributes as SGR sequences (capture-pane -e) instead.
  std::string Capture(bool escapes = false);
  // The pane's rows as they stand, trailing blanks cut.
  std::vector<std::string> Lines();
  // Polls the pane until it holds the text (or, with escapes, its escaped form holds it); false
  // after the limit, a guard against a hung program rather than a speed goal.
  bool WaitFor(const std::string& text, bool escapes = false, int limitMs = 15000);
  // Polls until the pane no longer holds the text.
  bool WaitForAbsent(const std::string& text, int limitMs = 15000);
  // A tmux format of the pane (#{cursor_flag}, #{cursor_x}, #{pane_pid}, ...).
  std::string Format(const std::string& format);
  void Resize(int width, int height);
  // The process ids of the shell's children (the program started from it).
  std::vector<int> ShellChildren();

 private:
  std::string Run(const std::string& arguments);
  std::string socket_;
  bool started_ = false;
};
