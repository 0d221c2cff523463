// The MS-DOS services of platform/dos_services.h, through interrupt 21h.
#include "platform/dos_services.h"

#include "platform/dos/console_ownership.h"
#include "platform/dos/real_mode.h"
#include "platform/keyboard.h"

namespace {

constexpr uint8_t kDos = 0x21;

// Near pointers are offsets in the program's own segment.
uint16_t Offset(const void* p) noexcept {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

InterruptRegs Registers(uint16_t ax) noexcept {
  InterruptRegs r;
  r.ax = ax;
  r.ds = r.es = ProgramSegment;
  return r;
}

// Carry set: the error code in AX, returned negated. A critical error met on the way fails the
// call with its own code even when MS-DOS reports success: FreeDOS offers no Fail for a disk
// error, and after the Ignore it hands back bytes it never read or counts a write it never made.
int16_t Call(InterruptRegs& r) noexcept {
  CriticalErrorCode = 0;
  CallInterrupt(kDos, &r);
  if (CriticalErrorCode != 0) return static_cast<int16_t>(-CriticalErrorCode);
  return (r.flags & kCarryFlag) != 0 ? static_cast<int16_t>(-static_cast<int16_t>(r.ax)) : 0;
}

int16_t ValueOrError(InterruptRegs& r) noexcept {
  const int16_t error = Call(r);
  return error != 0 ? error : static_cast<int16_t>(r.ax);
}

int16_t NameCall(uint16_t ax, const char* name) noexcept {
  InterruptRegs r = Registers(ax);
  r.dx = Offset(name);
  return Call(r);
}

int32_t Transfer(uint16_t ax, int16_t handle, uint16_t count, uint16_t segment,
                 uint16_t offset) noexcept {
  InterruptRegs r = Registers(ax);
  r.bx = static_cast<uint16_t>(handle);
  r.cx = count;
  r.ds = segment;
  r.dx = offset;
  const int16_t error = Call(r);
  return error != 0 ? error : static_cast<int32_t>(r.ax);
}

// The environment block: NAME=value strings, an empty one after the last, then a count word and
// the program's own path.
uint16_t EnvironmentSegment() noexcept {
  return FarPeekWord(ProgramSegment, 0x2C);
}

// The offset just past the environment's strings (the count word), or 0 for no environment.
uint16_t EnvironmentEnd(uint16_t segment) noexcept {
  if (segment == 0) return 0;
  uint16_t p = 0;
  while (FarPeekByte(segment, p) != 0) {
    while (FarPeekByte(segment, p) != 0) ++p;
    ++p;
  }
  return static_cast<uint16_t>(p + 1);
}

void CopyFar(uint16_t segment, uint16_t offset, char* buffer, uint16_t capacity) noexcept {
  uint16_t n = 0;
  for (char c; n + 1 < capacity && (c = static_cast<char>(FarPeekByte(segment, offset + n))) != 0;
       ++n)
    buffer[n] = c;
  buffer[n] = '\0';
}

}  // namespace

int16_t DosOpen(const char* name, uint8_t access) noexcept {
  InterruptRegs r = Registers(static_cast<uint16_t>(0x3D00 | access));
  r.dx = Offset(name);
  return ValueOrError(r);
}

int16_t DosCreate(const char* name, uint8_t attribute) noexcept {
  InterruptRegs r = Registers(0x3C00);
  r.cx = attribute;
  r.dx = Offset(name);
  return ValueOrError(r);
}

int16_t DosClose(int16_t handle) noexcept {
  InterruptRegs r = Registers(0x3E00);
  r.bx = static_cast<uint16_t>(handle);
  return Call(r);
}

int32_t DosSeek(int16_t handle, int32_t position) noexcept {
  InterruptRegs r = Registers(0x4200);
  r.bx = static_cast<uint16_t>(handle);
  r.cx = static_cast<uint16_t>(static_cast<uint32_t>(position) >> 16);
  r.dx = static_cast<uint16_t>(position);
  const int16_t error = Call(r);
  if (error != 0) return error;
  return static_cast<int32_t>(static_cast<uint32_t>(r.dx) << 16 | r.ax);
}

int32_t DosRead(int16_t handle, uint16_t count, void* buffer) noexcept {
  return Transfer(0x3F00, handle, count, ProgramSegment, Offset(buffer));
}

int32_t DosWrite(int16_t handle, uint16_t count, const void* buffer) noexcept {
  return Transfer(0x4000, handle, count, ProgramSegment, Offset(buffer));
}

int32_t DosRead(int16_t handle, uint16_t count, HeaderByte* buffer) noexcept {
  return Transfer(0x3F00, handle, count, HeaderBlockSegment(),
                  static_cast<uint16_t>(reinterpret_cast<uintptr_t>(buffer)));
}

int32_t DosRead(int16_t handle, uint16_t count, BufferByte* buffer) noexcept {
  return Transfer(0x3F00, handle, count, TransferBufferSegment(),
                  static_cast<uint16_t>(reinterpret_cast<uintptr_t>(buffer)));
}

int32_t DosWrite(int16_t handle, uint16_t count, const BufferByte* buffer) noexcept {
  return Transfer(0x4000, handle, count, TransferBufferSegment(),
                  static_cast<uint16_t>(reinterpret_cast<uintptr_t>(buffer)));
}

int16_t DosGetFileDateTime(int16_t handle, uint16_t* date, uint16_t* time) noexcept {
  InterruptRegs r = Registers(0x5700);
  r.bx = static_cast<uint16_t>(handle);
  const int16_t error = Call(r);
  if (error == 0) {
    *time = r.cx;
    *date = r.dx;
  }
  return error;
}

int16_t DosSetFileDateTime(int16_t handle, uint16_t date, uint16_t time) noexcept {
  InterruptRegs r = Registers(0x5701);
  r.bx = static_cast<uint16_t>(handle);
  r.cx = time;
  r.dx = date;
  return Call(r);
}

int16_t DosCommitFile(int16_t handle) noexcept {
  // Function 30h: the major version in AL, the minor in AH. Commit came with MS-DOS 3.30.
  const uint16_t version = Interrupt(kDos, 0x3000).ax;
  if (static_cast<uint16_t>(version << 8 | version >> 8) < 0x031E) {
    DosResetDisk();
    return 0;
  }
  InterruptRegs r = Registers(0x6800);
  r.bx = static_cast<uint16_t>(handle);
  return Call(r);
}

void DosResetDisk() noexcept {
  Interrupt(kDos, 0x0D00);
}

int32_t DosFreeSpace(uint8_t drive) noexcept {
  InterruptRegs r = Registers(0x3600);
  r.dx = drive;
  CallInterrupt(kDos, &r);
  if (r.ax == 0xFFFF) return -1;
  // Sectors per cluster x free clusters x bytes per sector, up to 2^48 on a large drive.
  const uint64_t bytes = static_cast<uint64_t>(r.ax) * r.bx * r.cx;
  return bytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(bytes);
}

namespace {

// The DOS disk transfer area of a search is the record's state; every call sets it anew, since
// searches can interleave.
void SetTransferArea(DosFindRecord* record) noexcept {
  InterruptRegs r = Registers(0x1A00);
  r.dx = Offset(record->state);
  CallInterrupt(kDos, &r);
}

void TakeFound(DosFindRecord* record) noexcept {
  const uint8_t* area = record->state;
  record->attribute = area[0x15];
  record->time = static_cast<uint16_t>(area[0x16] | area[0x17] << 8);
  record->date = static_cast<uint16_t>(area[0x18] | area[0x19] << 8);
  record->size = static_cast<int32_t>(
      static_cast<uint32_t>(area[0x1A]) | static_cast<uint32_t>(area[0x1B]) << 8 |
      static_cast<uint32_t>(area[0x1C]) << 16 | static_cast<uint32_t>(area[0x1D]) << 24);
  for (int k = 0; k < 13; ++k) record->name[k] = static_cast<char>(area[0x1E + k]);
  record->name[12] = '\0';
}

}  // namespace

int16_t DosFindFirst(const char* pattern, uint8_t searchAttributes,
                     DosFindRecord* record) noexcept {
  SetTransferArea(record);
  InterruptRegs r = Registers(0x4E00);
  r.cx = searchAttributes;
  r.dx = Offset(pattern);
  const int16_t error = Call(r);
  if (error == 0) TakeFound(record);
  return error;
}

int16_t DosFindNext(DosFindRecord* record) noexcept {
  SetTransferArea(record);
  InterruptRegs r = Registers(0x4F00);
  const int16_t error = Call(r);
  if (error == 0) TakeFound(record);
  return error;
}

int16_t DosGetAttributes(const char* name) noexcept {
  InterruptRegs r = Registers(0x4300);
  r.dx = Offset(name);
  const int16_t error = Call(r);
  return error != 0 ? error : static_cast<int16_t>(r.cx & 0xFF);
}

int16_t DosSetAttributes(const char* name, uint8_t attribute) noexcept {
  InterruptRegs r = Registers(0x4301);
  r.cx = attribute;
  r.dx = Offset(name);
  return Call(r);
}

int16_t DosDelete(const char* name) noexcept {
  return NameCall(0x4100, name);
}
int16_t DosMakeDir(const char* name) noexcept {
  return NameCall(0x3900, name);
}
int16_t DosChangeDir(const char* name) noexcept {
  return NameCall(0x3B00, name);
}

int16_t DosRename(const char* from, const char* to) noexcept {
  InterruptRegs r = Registers(0x5600);
  r.dx = Offset(from);
  r.di = Offset(to);
  return Call(r);
}

void DosSelectDrive(uint8_t drive) noexcept {
  InterruptRegs r = Registers(0x0E00);
  r.dx = drive;
  CallInterrupt(kDos, &r);
}

uint8_t DosCurrentDrive() noexcept {
  InterruptRegs r = Registers(0x1900);
  CallInterrupt(kDos, &r);
  return static_cast<uint8_t>(r.ax);
}

int16_t DosCurrentDir(uint8_t drive, char* buffer64) noexcept {
  InterruptRegs r = Registers(0x4700);
  r.dx = drive;
  r.si = Offset(buffer64);
  const int16_t error = Call(r);
  if (error != 0) buffer64[0] = '\0';
  return error;
}

bool DosGetEnv(const char* name, char* buffer, uint16_t capacity) noexcept {
  const uint16_t segment = EnvironmentSegment();
  const uint16_t end = EnvironmentEnd(segment);
  for (uint16_t p = 0; p + 1 < end;) {
    uint16_t k = 0;
    while (name[k] != '\0' && FarPeekByte(segment, p + k) == static_cast<uint8_t>(name[k])) ++k;
    if (name[k] == '\0' && FarPeekByte(segment, p + k) == '=') {
      CopyFar(segment, static_cast<uint16_t>(p + k + 1), buffer, capacity);
      return true;
    }
    while (FarPeekByte(segment, p) != 0) ++p;
    ++p;
  }
  return false;
}

int16_t DosExec(const char* program, const char* commandTail) noexcept {
  // The tail as MS-DOS passes it: a length byte, the characters, a carriage return.
  uint8_t tail[128];
  uint8_t n = 0;
  while (n < 126 && commandTail[n] != '\0') {
    tail[1 + n] = static_cast<uint8_t>(commandTail[n]);
    ++n;
  }
  tail[0] = n;
  tail[1 + n] = '\r';
  // Environment 0: the program gets a copy of ours. The file control blocks are our own
  // prefix's, as COMMAND.COM gives them.
  uint16_t parameters[7] = {0,    Offset(tail),  ProgramSegment, 0x5C, ProgramSegment,
                            0x6C, ProgramSegment};

  // Only what the program holds stays allocated; the rest is for the program started.
  InterruptRegs shrink = Registers(0x4A00);
  shrink.es = ProgramSegment;
  shrink.bx = ProgramParagraphs;
  const int16_t shrunk = Call(shrink);
  if (shrunk != 0) return shrunk;

  // The program gets the console as the user left it: Ctrl-Break and critical errors are its
  // own, and it can be broken out of.
  GiveBackConsole();
  InterruptRegs r = Registers(0x4B00);
  r.dx = Offset(program);
  r.bx = Offset(parameters);
  const int16_t error = Call(r);
  TakeConsole();
  return error;
}

int16_t DosExecShell(const char* commandTail) noexcept {
  // Longer than any path MS-DOS can run: a value that fills it may have been cut, and is not run.
  char shell[256];
  shell[254] = '\0';
  if (!DosGetEnv("COMSPEC", shell, sizeof shell) || shell[0] == '\0' || shell[254] != '\0')
    return -kDosFileNotFound;
  return DosExec(shell, commandTail);
}

void DosExit(uint8_t code) noexcept {
  KeyboardDropBreakKeys();
  GiveBackConsole();
  InterruptRegs r = Registers(static_cast<uint16_t>(0x4C00 | code));
  CallInterrupt(kDos, &r);
  for (;;) WaitForInterrupt();
}

void DosCommandLine(char* buffer128) noexcept {
  uint8_t length = FarPeekByte(ProgramSegment, 0x80);
  if (length > 127) length = 127;
  uint8_t n = 0;
  for (; n < length; ++n) {
    const char c = static_cast<char>(FarPeekByte(ProgramSegment, 0x81 + n));
    if (c == '\r') break;
    buffer128[n] = c;
  }
  buffer128[n] = '\0';
}

void DosProgramPath(char* buffer128) noexcept {
  const uint16_t segment = EnvironmentSegment();
  const uint16_t end = EnvironmentEnd(segment);
  // MS-DOS 3 and later put a count of 1 and the program's path after the strings.
  if (end == 0 || FarPeekWord(segment, end) == 0) {
    buffer128[0] = '\0';
    return;
  }
  CopyFar(segment, static_cast<uint16_t>(end + 2), buffer128, 128);
}
