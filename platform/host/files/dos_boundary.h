// Where the file layer's errors become DOS errors. Inside the layer a call that fails answers -1
// (nullptr where it gives a pointer) with errno set, as the host's own calls do; the
// DOS services, and the few calls the start-up and the tests make, turn errno into the DOS error
// there (HostDosError) and nowhere else.
//
// They are noexcept, as the DOS side's are. Inside, the layer allocates (names, a folder's index,
// a search's listing) and lets std::bad_alloc go up to the service it serves, which answers DOS's
// insufficient memory through HostAtBoundary. Nothing else catches it, except where a change is
// already made and only its record is left to do (HostFolder::Changed, HostRemoveTwins,
// HostNoteUnsyncedFile): there the change stands and the record makes do.
#pragma once

#include <new>

#include "platform/dos_services.h"

constexpr int16_t kHostNoMemory = -kDosInsufficientMemory;

// call(), or onNoMemory when it ran out of memory.
template <class Result, class Call>
Result HostAtBoundary(Result onNoMemory, Call call) noexcept {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return onNoMemory;
  }
}
