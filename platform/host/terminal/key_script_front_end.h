// The front end of an unattended run: the keys of the key script file that VELOMAR_KEYS names
// (key_script.h), a burst at each wait with the keyboard buffer empty. Nothing is shown; as the
// program ends, the console text goes to standard output as plain lines (console_text.h).
#pragma once

#include <string>

#include "platform/host/terminal/scripted_keys.h"
#include "platform/host/terminal/terminal_front_end.h"

class KeyScriptFrontEnd final : public TerminalFrontEnd {
 public:
  explicit KeyScriptFrontEnd(std::string path);

  // Monochrome when NO_COLOR is set; the script has no terminal whose colours count.
  bool Monochrome() override;
  // Reads the script. One that cannot be read or does not parse ends the program with a message
  // naming it (and the line) and exit code 200.
  void Start() override;
  void WaitForKeys() override;
  void Restore() override;

 private:
  std::string path_;
  bool started_ = false;
  bool monochromeDecided_ = false;
  bool monochrome_ = false;
  ScriptedKeys keys_;
};
