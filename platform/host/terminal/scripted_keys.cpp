/*
 * Feeds scripted keys to the keyboard buffer, two indexes keeping the place between calls.
 */
#include "platform/host/terminal/scripted_keys.h"

#include <utility>

#include "platform/host/terminal/terminal.h"

void ScriptedKeys::Replace(std::vector<KeyBurst> bursts) {
  bursts_ = std::move(bursts);
  burst_ = 0;
  burstKey_ = 0;
}

void ScriptedKeys::DeliverAtWait() noexcept {
  if (burst_ >= bursts_.size()) {
    KeyboardSetEndOfInput();
    return;
  }
  const KeyBurst& burst = bursts_[burst_];
  // A 20-key burst into an empty buffer stops with burstKey_ at 15.
  while (burstKey_ < burst.size() && KeyboardBufferCount() < kKeyboardBufferKeys)
    KeyboardDeliver(burst[burstKey_++]);
  // An empty burst still uses up one call.
  if (burstKey_ >= burst.size()) {
    ++burst_;
    burstKey_ = 0;
  }
}
