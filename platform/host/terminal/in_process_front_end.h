// The front end of a run inside a harness's own process (the tests, the fuzz targets): keys that
// the harness gives as a key script (key_script.h), a burst at each wait with the keyboard buffer
// empty; the display kind as the harness sets it. Nothing is shown and nothing written as the
// program ends: the harness looks at the cells, the keyboard buffer and the screen records itself.
// With no script, input has ended at the first wait.
#pragma once

#include <string>

#include "platform/host/terminal/scripted_keys.h"
#include "platform/host/terminal/terminal_front_end.h"

class InProcessFrontEnd final : public TerminalFrontEnd {
 public:
  // No keys, no bells, and a colour display (monochrome when NO_COLOR is set).
  InProcessFrontEnd() noexcept;
  // As a new one.
  void Reset() noexcept;
  // Replaces the keys (bursts not delivered yet are forgotten); false, with the reason in error
  // and the keys as they were, when the script does not parse.
  bool ScriptKeys(const char* script, std::string* error = nullptr);
  // The display kind that the BIOS reports from now on.
  void SetMonochrome(bool monochrome) noexcept;

  bool Monochrome() override;
  void Start() override {}
  void WaitForKeys() override;
  void Restore() override {}

 private:
  bool monochrome_ = false;
  ScriptedKeys keys_;
};
