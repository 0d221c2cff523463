/*
 * Runs the program from a key script file: construction only stores the path, the first Start
 * reads and parses the file, and the waits deliver its bursts. Until Start has run, there are no
 * keys to deliver.
 */
#include "platform/host/terminal/key_script_front_end.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/host/terminal/console_text.h"
#include "platform/host/terminal/key_script.h"

namespace {

constexpr int kExitCannotRun = 200;

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stdout);
  std::exit(kExitCannotRun);
}

}  // namespace

KeyScriptFrontEnd::KeyScriptFrontEnd(std::string path) : path_(std::move(path)) {}

bool KeyScriptFrontEnd::Monochrome() {
  // The environment is read at the first question only, so the answer stays the same for the whole
  // run.
  if (!monochromeDecided_) {
    monochromeDecided_ = true;
    const char* noColor = std::getenv("NO_COLOR");
    monochrome_ = noColor != nullptr && *noColor != '\0';
  }
  return monochrome_;
}

void KeyScriptFrontEnd::Start() {
  // A repeated Start must not load the script again, which would bring back bursts already
  // delivered.
  if (started_) return;
  std::ifstream file(path_, std::ios::binary);
  if (!file) Fail("velomar-install: cannot read the key script " + path_);
  std::ostringstream text;
  text << file.rdbuf();
  std::vector<KeyBurst> bursts;
  std::string error;
  if (!ParseKeyScript(text.str(), bursts, error))
    Fail("velomar-install: key script " + path_ + ", " + error);
  keys_.Replace(std::move(bursts));
  started_ = true;
}

void KeyScriptFrontEnd::WaitForKeys() {
  keys_.DeliverAtWait();
}

void KeyScriptFrontEnd::Restore() {
  WriteConsoleText();
}
