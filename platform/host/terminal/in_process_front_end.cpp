/*
 * Parses a harness's key script whole, before any key is delivered, and gives out its bursts at
 * the waits.
 */
#include "platform/host/terminal/in_process_front_end.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/host/terminal/key_script.h"

namespace {

bool NoColorSet() noexcept {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

}  // namespace

InProcessFrontEnd::InProcessFrontEnd() noexcept : monochrome_(NoColorSet()) {}

void InProcessFrontEnd::Reset() noexcept {
  keys_.Replace({});
  ForgetBells();
  monochrome_ = NoColorSet();
}

bool InProcessFrontEnd::ScriptKeys(const char* script, std::string* error) {
  std::vector<KeyBurst> bursts;
  std::string reason;
  const bool parsed = ParseKeyScript(script, bursts, reason);
  if (error != nullptr) *error = reason;
  if (parsed) keys_.Replace(std::move(bursts));
  return parsed;
}

void InProcessFrontEnd::SetMonochrome(bool monochrome) noexcept {
  monochrome_ = monochrome;
}

bool InProcessFrontEnd::Monochrome() {
  return monochrome_;
}

void InProcessFrontEnd::WaitForKeys() {
  keys_.DeliverAtWait();
}
