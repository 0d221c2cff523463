// The bursts of a key script (key_script.h) played into the BIOS keyboard buffer: one burst each
// time the program waits for a key with the buffer empty; what does not fit in the 15 keys comes
// at the next wait, as if typed while the program was busy. Once every burst is in, input has
// ended (KeyboardSetEndOfInput), and every read gives Esc.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/host/terminal/key_script.h"

class ScriptedKeys {
 public:
  // The bursts to play from now on; those not delivered yet are forgotten.
  void Replace(std::vector<KeyBurst> bursts);
  // The next burst, or what did not fit of the last one, into the buffer; input ends when there
  // is none left.
  void DeliverAtWait() noexcept;

 private:
  std::vector<KeyBurst> bursts_;
  size_t burst_ = 0;     // the next burst to deliver
  size_t burstKey_ = 0;  // keys of it already delivered
};
