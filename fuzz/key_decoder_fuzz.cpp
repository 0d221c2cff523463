// Terminal byte streams into the key decoder, as the front end feeds it: bytes arrive in reads
// of any size, an escape sequence may be split between them, and a pause (no more bytes for a
// while) makes an unfinished sequence final. The stream is built from pieces whose keys are
// known: typed characters, code page 437 characters in UTF-8 (pasted text), control keys, the
// sequences of function, cursor and editing keys (with modifiers, the Linux console's forms, a
// parameter of any length), Esc alone before a pause; raw bytes may come between them. Checked:
// the decoder never reads past what it is given and always gets on, the keys do not depend on
// how the bytes were split into reads, and without raw bytes they are exactly the pieces' keys.
//
// Input: a program of pieces, each an operation byte and mostly one argument byte (below).
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/host/terminal/keyboard_decode.h"
#include "platform/host/terminal/terminal_glyphs.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Keys = std::vector<uint16_t>;

struct Sequence {
  const char* bytes;
  uint16_t key;
};

const Sequence kSequences[] = {
    {"\x1bOP", PcExtendedKey(kScanF1)},
    {"\x1bOQ", PcExtendedKey(kScanF1 + 1)},
    {"\x1bOR", PcExtendedKey(kScanF1 + 2)},
    {"\x1bOS", PcExtendedKey(kScanF1 + 3)},
    {"\x1b[15~", PcExtendedKey(kScanF1 + 4)},
    {"\x1b[17~", PcExtendedKey(kScanF1 + 5)},
    {"\x1b[18~", PcExtendedKey(kScanF1 + 6)},
    {"\x1b[19~", PcExtendedKey(kScanF1 + 7)},
    {"\x1b[20~", PcExtendedKey(kScanF1 + 8)},
    {"\x1b[21~", PcExtendedKey(kScanF10)},
    {"\x1b[A", PcExtendedKey(kScanUp)},
    {"\x1b[B", PcExtendedKey(kScanDown)},
    {"\x1b[C", PcExtendedKey(kScanRight)},
    {"\x1b[D", PcExtendedKey(kScanLeft)},
    {"\x1bOA", PcExtendedKey(kScanUp)},
    {"\x1b[H", PcExtendedKey(kScanHome)},
    {"\x1b[F", PcExtendedKey(kScanEnd)},
    {"\x1b[1~", PcExtendedKey(kScanHome)},
    {"\x1b[2~", PcExtendedKey(kScanIns)},
    {"\x1b[3~", PcExtendedKey(kScanDel)},
    {"\x1b[4~", PcExtendedKey(kScanEnd)},
    {"\x1b[5~", PcExtendedKey(kScanPgUp)},
    {"\x1b[6~", PcExtendedKey(kScanPgDn)},
    {"\x1b[1;5A", PcExtendedKey(kScanUp)},
    {"\x1b[21;2~", PcExtendedKey(kScanF10)},
    {"\x1b[3:5~", PcExtendedKey(kScanDel)},
    {"\x1bO2P", PcExtendedKey(kScanF1)},
    {"\x1b[[A", PcExtendedKey(kScanF1)},
    {"\x1b[[E", PcExtendedKey(kScanF1 + 4)},
    {"\x1bOM", PcCharacterKey(13)},
    {"\x1b[99~", 0},
    {"\x1b[Z", 0},
    {"\x1b[00000000000000000003~", PcExtendedKey(kScanDel)},
    {"\x1b[18446744073709551619~", 0},  // a parameter past 64 bits: no key
};
constexpr size_t kSequenceCount = sizeof kSequences / sizeof kSequences[0];

struct Stream {
  // Reads of bytes; a read that ends in a pause is followed by the final decode.
  std::vector<Bytes> reads{Bytes()};
  std::vector<bool> pauseAfter{false};
  Keys expected;
  bool modelled = true;  // no raw bytes: the keys are known

  void Add(const std::string& bytes) {
    reads.back().insert(reads.back().end(), bytes.begin(), bytes.end());
  }
  void Split(bool pause) {
    pauseAfter.back() = pause;
    reads.emplace_back();
    pauseAfter.push_back(false);
  }
};

Stream Build(const uint8_t* data, size_t size) {
  Stream s;
  for (size_t at = 0; at < size;) {
    const uint8_t op = data[at++];
    const uint8_t arg = at < size ? data[at] : 0;
    switch (op % 8) {
      case 0: {  // a typed character
        const auto c = static_cast<uint8_t>(32 + arg % 95);
        s.Add(std::string(1, static_cast<char>(c)));
        s.expected.push_back(PcCharacterKey(c));
        ++at;
        break;
      }
      case 1: {  // a character of the code page in UTF-8, its glyphs 1-31 and 127-255 included
        const auto c = static_cast<uint8_t>(arg % 2 ? 128 + arg / 2 : 1 + arg / 2 % 31);
        std::string utf8;
        AppendUtf8(utf8, Cp437ToUnicode(c));
        s.Add(utf8);
        s.expected.push_back(PcCharacterKey(c));
        ++at;
        break;
      }
      case 2: {  // a key's sequence
        const Sequence& q = kSequences[arg % kSequenceCount];
        s.Add(q.bytes);
        if (q.key != 0) s.expected.push_back(q.key);
        ++at;
        break;
      }
      case 3: {  // a control character, Delete or NUL
        const uint8_t c = arg % 34 == 32 ? 127 : arg % 34 == 33 ? 0 : arg % 32;
        if (c == 27) break;  // Esc alone comes with its pause (case 6)
        s.Add(std::string(1, static_cast<char>(c)));
        if (c == 127)
          s.expected.push_back(PcCharacterKey(8));
        else if (c != 0)
          s.expected.push_back(PcCharacterKey(c));
        ++at;
        break;
      }
      case 4:  // a pause
        s.Split(true);
        break;
      case 5:  // a raw byte
        s.Add(std::string(1, static_cast<char>(arg)));
        s.modelled = false;
        ++at;
        break;
      case 6:  // Esc alone, then nothing for a while
        s.Add("\x1b");
        s.expected.push_back(PcCharacterKey(27));
        s.Split(true);
        break;
      default:  // the bytes so far arrive in one read, the next ones in another
        s.Split(false);
        break;
    }
  }
  s.pauseAfter.back() = true;  // the stream ends
  return s;
}

// Decodes as the front end does: each read is added to what is pending and the complete keys
// are taken; after a pause everything pending is final.
Keys Decode(const std::vector<Bytes>& reads, const std::vector<bool>& pauseAfter) {
  Keys keys;
  Bytes pending;
  auto take = [&](bool final) {
    size_t at = 0;
    while (at < pending.size()) {
      // A copy of exactly the bytes given, so that a read past them is caught.
      const Bytes given(pending.begin() + static_cast<long>(at), pending.end());
      uint16_t key = 0xFFFF;
      const size_t used = DecodeTerminalKey(given.data(), given.size(), final, &key);
      FUZZ_CHECK(used <= given.size(), std::to_string(used));
      FUZZ_CHECK(key != 0xFFFF, "no key set");
      if (used == 0) {
        FUZZ_CHECK(!final, "a final decode that does not get on");
        break;
      }
      if (key != 0) keys.push_back(key);
      at += used;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<long>(at));
  };
  for (size_t i = 0; i < reads.size(); ++i) {
    pending.insert(pending.end(), reads[i].begin(), reads[i].end());
    take(false);
    if (pauseAfter[i]) take(true);
  }
  FUZZ_CHECK(pending.empty(), "bytes left after the end");
  return keys;
}

std::string KeysText(const Keys& keys) {
  std::string text;
  for (const uint16_t key : keys) text += std::to_string(key) + " ";
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Stream s = Build(data, size);
  const Keys split = Decode(s.reads, s.pauseAfter);
  // The same bytes with a read only where a pause is.
  std::vector<Bytes> whole{Bytes()};
  std::vector<bool> pauses{false};
  for (size_t i = 0; i < s.reads.size(); ++i) {
    whole.back().insert(whole.back().end(), s.reads[i].begin(), s.reads[i].end());
    if (s.pauseAfter[i]) {
      pauses.back() = true;
      whole.emplace_back();
      pauses.push_back(false);
    }
  }
  pauses.back() = true;
  const Keys joined = Decode(whole, pauses);
  FUZZ_CHECK(split == joined, KeysText(split) + "| " + KeysText(joined));
  if (s.modelled) FUZZ_CHECK(split == s.expected, KeysText(split) + "| " + KeysText(s.expected));
  return 0;
}
