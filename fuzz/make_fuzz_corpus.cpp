// make_fuzz_corpus OUT: writes the seed corpus of every fuzz target into OUT/<target>/, made by
// the project's own code: sample releases (tools/sample) built by velomar-release,
// remembered-directory files written by SaveRememberedDirs, archives with check records from the
// tests' model of the integrity test (and a zip archive stamped by velomar-release when zip is
// there), key streams that walk each screen, and path texts for the resolver.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/installer_state.h"
#include "driver/remembered_dirs.h"
#include "fuzz/fuzz_support.h"
#include "integrity/integrity_reference.h"
#include "payload/release_layout.h"
#include "sample/sample_release.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

std::string out;
int written = 0;

void Seed(const std::string& target, const Bytes& bytes) {
  const std::string folder = out + "/" + target;
  fs::create_directories(folder);
  const std::string path = folder + "/seed-" + std::to_string(written++);
  fuzz::WriteHostFile(path, bytes.data(), bytes.size());
}

Bytes Of(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

Bytes ReadBytes(const std::string& path) {
  return Of(fuzz::ReadHostFile(path));
}

int Run(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A sample release of the given sizes (tools/sample), built by velomar-release.
Bytes BuildRelease(const std::vector<int32_t>& sizes) {
  SampleRelease sample;
  sample.product.sizes = sizes;
  sample.product.contents = SampleContents::kVaried;
  sample.productDir = fuzz::DrivePath("product");
  sample.releaseDir = fuzz::DrivePath("release");
  fs::remove_all(sample.productDir);
  const SampleLog log = MakeSampleRelease(sample, VELOMAR_RELEASE_TOOL);
  if (!log.ok()) {
    std::fprintf(stderr, "make_fuzz_corpus: %s\n%s", log.failure.c_str(), log.err.c_str());
    std::exit(1);
  }
  return ReadBytes(SampleReleasePath(sample));
}

void ReleaseSeeds() {
  const std::vector<std::vector<int32_t>> sets = {
      std::vector<int32_t>(kEntryCount, 0),
      {12, 40, 3, 0, 77, 5, 9, 100, 1, 2, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11},
      {1000, 200, 30, 4, 500, 60, 7, 800, 90, 10, 0, 12, 13, 14, 15, 16, 17, 18, 1900, 20},
  };
  for (const auto& sizes : sets) {
    const Bytes release = BuildRelease(sizes);
    // The whole file, as drive C: has it free; cut by one byte; only its executable part.
    for (const Bytes& file : {release, Bytes(release.begin(), release.end() - 1),
                              Bytes(release.begin(), release.begin() + 8000)}) {
      Bytes raw = {0xF8};
      raw.insert(raw.end(), file.begin(), file.end());
      Seed("release_startup_fuzz", raw);
    }
    // The compact form, extracted, and once with too little room.
    for (const uint8_t mode : {0xFB, 0x19}) {
      Bytes compact = {mode};
      for (int i = 1; i <= kEntryCount; ++i) compact.push_back(release[EntryKeyPosition(i) - 1]);
      compact.insert(compact.end(), release.begin() + kTrailerOffset, release.end());
      Seed("release_startup_fuzz", compact);
    }
  }
}

// A release whose 20 entries are each its whole stored part, extracted 2 GiB short (mode bit 2):
// together they write more than the file holds, past what 32 bits can count.
void OverlappingReleaseSeed() {
  const Bytes release = BuildRelease(std::vector<int32_t>(kEntryCount, 50));
  Bytes compact = {0xFF};
  for (int i = 1; i <= kEntryCount; ++i) compact.push_back(release[EntryKeyPosition(i) - 1]);
  Bytes trailer(release.begin() + kTrailerOffset, release.end());
  // Stored as it is: the key bytes of the trailer are zero fill.
  const int32_t first = kOffsetField - kTrailerOffset;
  const uint32_t whole = static_cast<uint32_t>(release.size()) - kHeaderAreaLength;
  for (int i = 0; i < kEntryCount; ++i) {
    for (int k = 0; k < 4; ++k) {
      trailer[kSizeField - kTrailerOffset + 4 * i + k] = static_cast<uint8_t>(whole >> (8 * k));
      trailer[first + 4 * i + k] = trailer[first + k];
    }
  }
  compact.insert(compact.end(), trailer.begin(), trailer.end());
  Seed("release_startup_fuzz", compact);
}

void RememberedDirsSeeds() {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"C:\\INSTALL", "C:\\VELOMAR"},
      {"", "D:\\COMM\\VL"},
      {std::string(255, 'R'), std::string(255, 'I')},
  };
  for (const auto& [release, install] : pairs) {
    fuzz::Reset();
    Installer.ReleaseDir = release.c_str();
    Installer.InstallDir = install.c_str();
    SaveRememberedDirs();
    Seed("remembered_dirs_fuzz", ReadBytes(fuzz::DrivePath(kRememberedDirsName)));
  }
  Seed("remembered_dirs_fuzz", Of(std::string(300, 'L') + "\r\nC:\\X\r\n"));
  Seed("remembered_dirs_fuzz", Of("C:\\ONE\nC:\\TWO\r\r\n\x1A"
                                  "C:\\AFTER\r\n"));
  Seed("remembered_dirs_fuzz", Of("\r\n"));
}

void CheckRecordSeeds() {
  // Checked up to the record (a pass), from the lowest length the record may name, and over
  // the whole archive with the record in it (a fail).
  for (const size_t size : {70, 200, 3000, 16384 + 70, 20000}) {
    Seed("check_record_fuzz", integrity_reference::ArchiveWithRecord(size, size - 70));
    Seed("check_record_fuzz",
         integrity_reference::ArchiveWithRecord(size, size > 8192 ? size - 8192 : 0));
    Seed("check_record_fuzz", integrity_reference::ArchiveWithRecord(size, size));
  }
  // A real zip archive, stamped.
  const std::string dir = fuzz::DrivePath("zip");
  fs::create_directories(dir);
  const Bytes text = Of("Velomar 2208 release archive seed\r\n");
  fuzz::WriteHostFile(dir + "/README.TXT", text.data(), text.size());
  if (Run("cd '" + dir + "' && zip -q VL2208SL.ZIP README.TXT 2>/dev/null") == 0 &&
      Run(std::string(VELOMAR_RELEASE_TOOL) + " stamp '" + dir + "/VL2208SL.ZIP' >/dev/null") == 0)
    Seed("check_record_fuzz", ReadBytes(dir + "/VL2208SL.ZIP"));
}

// Key bytes as fuzz::KeyScript reads them.
constexpr uint8_t kBurst = 0, kEsc = 1, kEnter = 2, kBackspace = 4, kLeft = 7, kHome = 9, kEnd = 10,
                  kIns = 13, kDel = 14, kF10 = 24;

Bytes Keys(std::initializer_list<uint8_t> keys, const std::string& typed = std::string()) {
  Bytes bytes(keys);
  bytes.insert(bytes.end(), typed.begin(), typed.end());
  return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

void EditFieldSeeds() {
  // Width 56 at row 17, column 12 (a directory prompt); width 5 at row 21, column 62 (the terms).
  Bytes prompt = {55, 17, 12, 132, 0};
  const std::string field = "C:\\INSTALL" + std::string(46, ' ');
  prompt.insert(prompt.end(), field.begin(), field.end());
  Seed("edit_field_fuzz", Join({prompt, Keys({kEnd, kBackspace, kBackspace}, "XY"),
                                Keys({kHome, kIns}, "D:"), Keys({kDel, kLeft, kF10})}));
  Bytes terms = {4, 21, 62, 132, 1, ' ', ' ', ' ', ' ', ' '};
  Seed("edit_field_fuzz", Join({terms, Keys({}, "agreeX"), Keys({kBackspace, kEnter})}));
  Bytes last = {0, 24, 79, 131, 0, '_'};
  Seed("edit_field_fuzz",
       Join({last, Keys({}, "ab"), Keys({kBackspace, kIns}, "c"), Keys({kEsc})}));
}

void PromptSeeds() {
  const Bytes toTerms = Keys({kEnter, kBurst});
  const Bytes agree = Keys({}, "agree");
  Seed("prompts_fuzz", Join({Keys({0x00}), Keys({'x', kBurst, 'y'})}));
  Seed("prompts_fuzz", Join({Keys({0x01}), agree, Keys({kEnter})}));
  Seed("prompts_fuzz", Join({Keys({0x11}), Keys({}, "AGRE"), Keys({kEnter, kEsc})}));
  Seed("prompts_fuzz", Join({Keys({0x02}), Keys({kF10})}));
  Seed("prompts_fuzz", Join({Keys({0x0A}), Keys({kF10, kBurst, 'q', kF10})}));
  Seed("prompts_fuzz", Join({Keys({0x02}), Keys({}, "C:\\NONE"), Keys({kF10, kEsc})}));
  Seed("prompts_fuzz", Join({Keys({0x03}), Keys({}, "C:\\VELOMAR"), Keys({kF10})}));
  Seed("prompts_fuzz", Join({Keys({0x63}), Keys({kF10, kBurst, kHome}, "C:\\NEW"), Keys({kF10})}));
  Seed("prompts_fuzz", Join({Keys({0x04}), toTerms, agree, Keys({kEnter, kBurst, kF10, kBurst}),
                             Keys({}, "C:\\VELOMAR"), Keys({kF10})}));
  Seed("prompts_fuzz", Join({Keys({0x44}), toTerms, agree, Keys({kEnter, kBurst, kEsc, kBurst}),
                             Keys({}, "C:\\INSTALL"), Keys({kF10})}));
}

// Programs of key_decoder_fuzz: operation bytes (0 a typed character, 1 a code page character in
// UTF-8, 2 a key's sequence, 3 a control character, 4 a pause, 5 a raw byte, 6 Esc alone, 7 a new
// read) with their argument bytes.
void KeyDecoderSeeds() {
  // "agree" typed, Enter, F10.
  Seed("key_decoder_fuzz",
       {0, 'a' - 32, 0, 'g' - 32, 0, 'r' - 32, 0, 'e' - 32, 0, 'e' - 32, 3, 13, 2, 9});
  // A pasted path of 31 characters in one read, then a pause.
  Bytes paste;
  for (const char c : std::string("C:\\VELOMAR\\SUBDIR\\0123456789ABC")) {
    paste.push_back(0);
    paste.push_back(static_cast<uint8_t>(c - 32));
  }
  paste.push_back(4);
  Seed("key_decoder_fuzz", paste);
  // Every key's sequence, each split after its Esc and again in its middle.
  Bytes split;
  for (uint8_t i = 0; i < 34; ++i) split.insert(split.end(), {2, i, 7});
  Seed("key_decoder_fuzz", split);
  // Text with accents and box glyphs in UTF-8, split inside a character; Esc alone; Delete.
  Seed("key_decoder_fuzz",
       {1, 2 * (0x82 - 128) + 1, 7, 1, 2 * (0xC4 - 128) + 1, 1, 2, 6, 3, 32, 0, 'x' - 32});
  // A parameter of 20 digits, and raw bytes between keys.
  Seed("key_decoder_fuzz", {2, 33, 5, 0x1B, 7, 0, '[' - 32, 5, 0xC3, 0, 'a' - 32, 4});
}

void PathSeeds() {
  const char* const paths[] = {
      "C:\\FILE.TXT",
      "..\\..\\..\\FILE.TXT",
      "C:\\OUTLINK\\SECRET.TXT",
      "D:\\UP\\FILE.TXT",
      "C:\\DIR1\\ESCAPE",
      "\\\\DIR1\\\\SUB\\.",
      "c:\\dir1\\f2.dat",
      "*.*",
      "C:\\DIR1\\*.DAT",
      "lower.txt",
      "LONGFI~1.TEX",
      "C:\\INLINK\\SUB",
      "C:\\DANGLE",
      "D:..\\..",
      "C:\\DIR1\\SECRET.LNK",
      "C:\\NEW\\..\\NEW.TXT",
  };
  uint8_t op = 0;
  for (const char* path : paths) {
    for (int call = 0; call < 8; call += 3) {
      Bytes bytes = {static_cast<uint8_t>((call << 2) | (op++ & 3))};
      const std::string text = path;
      bytes.insert(bytes.end(), text.begin(), text.end());
      if (call == 5) bytes.insert(bytes.end(), {0, 'C', ':', '\\', 'M', 'O', 'V', 'E', 'D'});
      Seed("dos_paths_fuzz", bytes);
    }
  }
  Seed("dos_paths_fuzz",
       Join({Keys({5 << 2}), Of("C:\\FILE.TXT"), Keys({0}), Of("..\\..\\OUT.TXT")}));
  // Runs of calls on mixed-case names (bit 5): between them, each call (create, delete, rename,
  // make directory, attributes, search, lookup, write) on every name, from two current
  // directories.
  for (const uint8_t current : {0, 1}) {
    for (uint8_t first = 0; first < 16; first += 4) {
      Bytes run = {static_cast<uint8_t>(0x20 | current)};
      for (const uint8_t call : {0, 6, 2, 4, 7, 5, 1, 3}) {
        for (uint8_t name = first; name < first + 3; ++name) {
          run.push_back(call);
          run.push_back(static_cast<uint8_t>(name | ((name + 5) & 15) << 4));
        }
      }
      Seed("dos_paths_fuzz", run);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_corpus OUT\n");
    return 2;
  }
  out = argv[1];
  ReleaseSeeds();
  OverlappingReleaseSeed();
  RememberedDirsSeeds();
  CheckRecordSeeds();
  EditFieldSeeds();
  PromptSeeds();
  KeyDecoderSeeds();
  PathSeeds();
  std::printf("%d seeds in %s\n", written, out.c_str());
  return 0;
}
