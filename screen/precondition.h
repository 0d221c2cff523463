// The "Pre:" lines of the core, checked where the build asks for it (VELOMAR_CHECK_PRECONDITIONS:
// the sanitizer build and the fuzz targets), so that a caller that breaks one stops there instead
// of reading or writing what it should not. Other builds check nothing: on MS-DOS there is no one
// to report to, and the callers keep the conditions.
#pragma once

#if defined(VELOMAR_CHECK_PRECONDITIONS)
#define VELOMAR_PRE(condition) ((condition) ? static_cast<void>(0) : __builtin_trap())
#else
#define VELOMAR_PRE(condition) static_cast<void>(0)
#endif
