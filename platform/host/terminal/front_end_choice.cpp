#include "platform/host/terminal/front_end_choice.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/host/terminal/key_script_front_end.h"
#include "platform/host/terminal/terminal.h"
#include "platform/host/terminal/terminal_curses.h"

void HostChooseFrontEnd() noexcept {
  const char* keys = std::getenv("VELOMAR_KEYS");
  // Never destroyed: the handlers that run at exit give it back and ask about it.
  TerminalFrontEnd* chosen = nullptr;
  if (keys != nullptr && *keys != '\0')
    chosen = new KeyScriptFrontEnd(keys);
  else
    chosen = new CursesFrontEnd(STDIN_FILENO, STDOUT_FILENO);
  TerminalUseProgramFrontEnd(*chosen);
}
