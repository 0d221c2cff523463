// What a run that met a fault did to an install folder: files that were there and are gone or
// changed though nothing should have touched them (lost), and product files that hold neither
// the whole new file nor the old one and are not named on the final screen as not written
// (half-written). Each fault test records both as properties of the test (files_lost,
// files_half_written), which scripts/reliability-figures.sh adds up from the JSON report.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "payload/release_layout.h"
#include "support/scenario_setup.h"

namespace hardening {

struct Damage {
  int lost = 0;
  int halfWritten = 0;
  std::string details;
};

// The files of a folder (not below it), by name.
inline std::map<std::string, std::string> FilesOf(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& [path, entry] : SnapshotTree(folder))
    if (!entry.folder && path.find('/') == std::string::npos) files[path] = entry.bytes;
  return files;
}

// before: the folder's files before the run; mayChange: names the run may replace or remove
// (the backup archive, the export, the files of the release itself when it completed); named:
// the text of the final screen, which lists the files that could not be written.
inline Damage Inspect(const std::string& folder, const std::map<std::string, std::string>& before,
                      const std::set<std::string>& mayChange, const std::string& finalScreen) {
  Damage damage;
  const std::map<std::string, std::string> after = FilesOf(folder);
  std::set<std::string> product;
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    const std::string name = BuiltInFileName(entry);
    product.insert(name);
    const auto now = after.find(name);
    if (now == after.end()) continue;
    const auto old = before.find(name);
    const bool whole = now->second == ExpectedProductFile(entry);
    const bool unchanged = old != before.end() && old->second == now->second;
    const bool reported = finalScreen.find(name) != std::string::npos;
    if (!whole && !unchanged && !reported) {
      ++damage.halfWritten;
      damage.details += " half-written " + name;
    }
  }
  for (const auto& [name, bytes] : before) {
    if (product.count(name) || mayChange.count(name)) continue;
    const auto now = after.find(name);
    if (now == after.end() || now->second != bytes) {
      ++damage.lost;
      damage.details += " lost " + name;
    }
  }
  return damage;
}

inline void RecordDamage(const Damage& damage) {
  ::testing::Test::RecordProperty("files_lost", damage.lost);
  ::testing::Test::RecordProperty("files_half_written", damage.halfWritten);
  EXPECT_EQ(damage.lost, 0) << damage.details;
  EXPECT_EQ(damage.halfWritten, 0) << damage.details;
}

// The whole final screen as text, or empty.
inline std::string FinalScreen(const InstallerRun& run) {
  const ScreenDump* last = ExitScreen(run.screens);
  return last != nullptr ? last->Picture() : std::string();
}

}  // namespace hardening
