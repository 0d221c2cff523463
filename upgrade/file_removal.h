// The files that the release replaces (removed before extraction on an upgrade) and the files the
// product no longer uses (removed after every installation).
#pragma once

#include "screen/text.h"

void RemoveReplacedFiles() noexcept;
void RemoveStaleFiles() noexcept;
// Deletes every ordinary or read-only file matching the pattern, clearing read-only first.
void RemoveMatching(const Text& pattern) noexcept;
