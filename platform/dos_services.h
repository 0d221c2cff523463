// The MS-DOS services (interrupt 21h) that the installer uses. Each call returns what MS-DOS
// returns: a handle, a count or 0 on success, and minus the DOS error code on failure. No result
// can be dropped unseen: a caller that has no use for one casts it to void and says why. (A
// result record would be returned through memory in the MS-DOS build, at a cost in every call.)
// Names are ASCIIZ DOS paths (drive letter, backslashes, 8.3 names).
#pragma once

#include <cstdint>

#include "platform/far_blocks.h"

// DOS error codes the host realisation produces.
enum DosError : int16_t {
  kDosInvalidFunction = 1,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosInsufficientMemory = 8,
  kDosInvalidAccessCode = 12,
  kDosInvalidDrive = 15,
  kDosNoMoreFiles = 18,
  kDosWriteProtected = 19,
  kDosNotReady = 21,
  kDosSharingViolation = 32,
};

// File attribute bits.
enum DosAttribute : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

// Open access codes (function 3Dh, AL): access in bits 0-2, sharing mode in bits 4-6.
enum DosAccess : uint8_t {
  kAccessReadDenyNone = 0x40,
  kAccessReadWriteDenyNone = 0x42,
};

// Function 3Dh. Handle (0 or more) or minus the error.
[[nodiscard]] int16_t DosOpen(const char* name, uint8_t access) noexcept;
// Function 3Ch: creates or truncates. Handle or minus the error.
[[nodiscard]] int16_t DosCreate(const char* name, uint8_t attribute) noexcept;
// Function 3Eh. 0 or minus the error.
[[nodiscard]] int16_t DosClose(int16_t handle) noexcept;
// Function 42h, AL 0: position from the start of the file. The new position or minus the error.
[[nodiscard]] int32_t DosSeek(int16_t handle, int32_t position) noexcept;
// Functions 3Fh and 40h. The count transferred (0-65535) or minus the error. A write of 0 bytes
// truncates the file at the current position, as on MS-DOS.
[[nodiscard]] int32_t DosRead(int16_t handle, uint16_t count, void* buffer) noexcept;
[[nodiscard]] int32_t DosWrite(int16_t handle, uint16_t count, const void* buffer) noexcept;
#if defined(VELOMAR_DOS)
// The same into and out of the blocks that have segments of their own.
[[nodiscard]] int32_t DosRead(int16_t handle, uint16_t count, HeaderByte* buffer) noexcept;
[[nodiscard]] int32_t DosRead(int16_t handle, uint16_t count, BufferByte* buffer) noexcept;
[[nodiscard]] int32_t DosWrite(int16_t handle, uint16_t count, const BufferByte* buffer) noexcept;
#endif
// Function 68h: writes what MS-DOS holds of an open file (its data, its directory entry, its
// allocation chain) to the disk, so that a power cut afterwards finds the file whole. Where MS-DOS
// lacks the function (before 3.30), a disk reset (function 0Dh) in its place. 0 or minus the error.
[[nodiscard]] int16_t DosCommitFile(int16_t handle) noexcept;
// Function 0Dh: writes every buffer that MS-DOS holds to its disk (directory entries and the
// allocation table among them), for changes made without a handle: a rename, a delete, what a
// child program wrote.
void DosResetDisk() noexcept;
// Function 57h, AL 0 and AL 1: the packed date and time of an open file.
[[nodiscard]] int16_t DosGetFileDateTime(int16_t handle, uint16_t* date, uint16_t* time) noexcept;
[[nodiscard]] int16_t DosSetFileDateTime(int16_t handle, uint16_t date, uint16_t time) noexcept;

// Function 36h: free bytes of a drive (0 the default drive, 1 A:, 2 B:, ...), or -1 for an invalid
// drive. MS-DOS cannot report more than 2,147,483,647 bytes.
[[nodiscard]] int32_t DosFreeSpace(uint8_t drive) noexcept;

// The disk transfer area of a directory search (functions 4Eh and 4Fh). The search state lives
// in the record itself, so deleting the entry just found does not disturb the search.
struct DosFindRecord {
  uint8_t state[300] = {};  // owned by the platform
  uint8_t attribute = 0;
  uint16_t time = 0;  // packed, as in the directory entry
  uint16_t date = 0;
  int32_t size = 0;
  char name[13] = {};  // ASCIIZ 8.3 name without a directory
};
// 0 when an entry was found, or minus the error (kDosNoMoreFiles, kDosPathNotFound, ...). The
// search attributes select hidden (02h), system (04h) and directory (10h) entries in addition to
// ordinary ones; read-only and archive bits never exclude a file.
[[nodiscard]] int16_t DosFindFirst(const char* pattern, uint8_t searchAttributes,
                                   DosFindRecord* record) noexcept;
[[nodiscard]] int16_t DosFindNext(DosFindRecord* record) noexcept;

// Function 43h, AL 0 and AL 1. Get returns the attribute byte or minus the error.
[[nodiscard]] int16_t DosGetAttributes(const char* name) noexcept;
[[nodiscard]] int16_t DosSetAttributes(const char* name, uint8_t attribute) noexcept;
// Functions 41h, 56h, 39h and 3Bh. 0 or minus the error.
[[nodiscard]] int16_t DosDelete(const char* name) noexcept;
[[nodiscard]] int16_t DosRename(const char* from, const char* to) noexcept;
[[nodiscard]] int16_t DosMakeDir(const char* name) noexcept;
[[nodiscard]] int16_t DosChangeDir(const char* name) noexcept;
// Functions 0Eh and 19h: drives counted from 0 (A:).
void DosSelectDrive(uint8_t drive) noexcept;
[[nodiscard]] uint8_t DosCurrentDrive() noexcept;
// Function 47h: the current directory of a drive (0 default, 1 A:, ...) without drive and leading
// backslash, into a buffer of 64 bytes. 0, or minus the error with the buffer empty.
[[nodiscard]] int16_t DosCurrentDir(uint8_t drive, char* buffer64) noexcept;

// The environment: the value of a variable into buffer (cut to capacity - 1), or false when the
// variable is not set.
[[nodiscard]] bool DosGetEnv(const char* name, char* buffer, uint16_t capacity) noexcept;
// Function 4B00h: runs a program with a command tail (as typed after the program's name, at most
// 126 characters) and waits for it. 0 or minus the error.
[[nodiscard]] int16_t DosExec(const char* program, const char* commandTail) noexcept;
// DosExec of the command shell that COMSPEC names, whole: a value that the platform cannot hold
// entire is not run cut short. -kDosFileNotFound when COMSPEC is unset or empty.
[[nodiscard]] int16_t DosExecShell(const char* commandTail) noexcept;
// Function 4Ch. Restores what the platform took over (the terminal) first.
[[noreturn]] void DosExit(uint8_t code) noexcept;
// The command tail of the program (PSP offset 80h), at most 127 characters, into buffer128.
void DosCommandLine(char* buffer128) noexcept;
// The program's own full DOS path (from the environment block), into buffer128; empty when none
// is available.
void DosProgramPath(char* buffer128) noexcept;
