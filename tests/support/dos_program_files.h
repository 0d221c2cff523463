// The DOS test programs (tests/dos/programs, built into VELOMAR_BINARY_DIR "/tests/dos"), which a
// session copies onto its drive (DosSession::CopyProgram), and readers for what they leave
// behind: KEYFEED's and POWERCUT's traces, SCRDUMP's screens, and ERRORLEVEL as batch lines record
// it.
//
// The programs:
//   KEYFEED keys.bin    stays resident, types the script's keys when the program waits for one
//                       (a blocking read or an idle call, int 2Fh 1680h, with an empty
//                       keyboard buffer, or polls of an empty buffer going on for 3 ticks; a
//                       flush never gets a key) and traces DOS
//                       calls of every program: int 21h 0Dh 25h 3Ch 3Dh 3Eh 41h 56h 5Bh 5701h
//                       68h 4B00h 4Ch.
//   KEYFEED /DUMP file  writes the trace, one CR LF line a call (at most 8,192 bytes of them;
//                       once one does not fit, it and every later call are only counted):
//                         1B                  the Ctrl-Break that {BreakAtCreate:n} asked for
//                         10 row column       the BIOS cursor of page 0 (decimal) where
//                                             {NoteCursor} stood: once the program asks for
//                                             the key after it
//                         24 dd aa -> r       a critical error: the allowed-actions byte that
//                                             DOS gave, the one that the program's handler
//                                             was offered ({CriticalErrorMask:hh} ANDs it), both
//                                             hex, and the handler's answer (0 Ignore, 1 Retry,
//                                             2 Abort, 3 Fail); one inside a traced call comes
//                                             after that call's line (at most 8 a
//                                             call)
//                         25 vv -> r          set interrupt vector vv (hex)
//                         3C NAME aa -> r     create, aa the attribute (hex)
//                         5B NAME aa -> r     create new
//                         3D NAME aa -> r     open, aa the access byte (hex)
//                         3E h -> r           close handle h
//                         68 h -> r           commit the file of handle h
//                         0D  -> r            disk reset
//                         57 h dddd tttt -> r set the date and time of handle h (5701h),
//                                             packed, in hex
//                         41 NAME -> r        delete
//                         56 OLD NEW -> r     rename
//                         4B PROGRAM tail     exec (tail without leading blanks; no blank when
//                                             it is empty)
//                         4C code             exit, before it happens
//                       r is the handle of a create or open, 0 for other calls that succeeded,
//                       E and the DOS error code when CF was set (E2: file not found). Names as
//                       the program passed them, numbers decimal. Then "KEYS LEFT n" (keys not
//                       yet typed) and "DROPPED n".
//   STANDIN             copied as VL.EXE or PKZIP.EXE: appends "NAME tail" to C:\RAN.LOG; as
//                       "VL EXPORT file" writes file holding "exported", as "PKZIP file ..."
//                       writes file holding "zip", as "VL" alone types EXIT and Enter into the
//                       keyboard buffer (the command interpreter then ends DOSBox).
//   SCRDUMP file        4,000 bytes of the text screen, then cursor row and column.
//   MEMHOLD n           stays resident holding all of its block (the largest free one) but n KB.
//   RUNTAIL tailfile program  runs the program (its name with the extension) with the
//                       command tail that tailfile holds, byte for byte, and ends with its exit
//                       code.
//   ENVSET file         sets the variable of the file's first line, "NAME=value", in the
//                       environment of the shell that started it, blanks kept (SetVariableLine).
//   ENDVM               (FreeDOS: on the boot floppy, run after the batch) flushes DOS's buffers
//                       and resets the machine, which ends the run.
//   POWERCUT            (FreeDOS: on the boot floppy, loaded before the batch for a power cut,
//                       DosPowerCut, support/dos_run.h) counts and logs one program's DOS calls and
//                       resets the machine, without a flush, before the chosen one.
//
// Under DOSBox the shell's own program starts go through int 21h 4B00h too (so they are traced,
// with the name as the shell found it, e.g. "4B KEYPROBE.COM 7 KEYS.TXT"), and its keyboard
// reads go through int 16h (so keys left in the script reach the shell's prompt).
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "support/screen_dump.h"

// One call of a KEYFEED trace: "3D C:\VL.EXE 40 -> 5" is function "3D", arguments
// "C:\VL.EXE 40", result "5".
struct DosCall {
  std::string function;
  std::string arguments;
  std::string result;  // empty for 4B and 4C, which have none
  std::string line;    // the whole line
};

struct DosTrace {
  bool complete = false;  // the file was there and ended with both count lines
  std::vector<DosCall> calls;
  int keysLeft = -1;
  int dropped = -1;
  int counted = -1;  // POWERCUT's log: the calls counted ("CALLS n"), logged or dropped
  // The lines of every call, for failure messages.
  std::string Text() const;
};

// Parses a KEYFEED /DUMP file (host path), or a POWERCUT /DUMP one, whose count lines are
// "CALLS n" and "DROPPED n".
DosTrace ReadTrace(const std::string& hostPath);
DosTrace ParseTrace(std::istream& in);  // the same, read from the stream to its end

// Parses a SCRDUMP file (host path) into a screen: rows as code page 437 bytes, attributes and
// the cursor; false with the reason when the file is not 4,002 bytes long.
bool ReadScreen(const std::string& hostPath, ScreenDump& screen, std::string* error = nullptr);

// Batch lines that write the current ERRORLEVEL as a decimal number into the DOS file. Each
// call uses labels of its own, so a batch may record it more than once.
std::string RecordErrorlevel(const std::string& dosFile);
// The number such lines wrote into the host file; -1 when it is missing or not a number.
int ReadErrorlevel(const std::string& hostPath);

// The lines of a DOS text file's contents, CR LF or LF ended, without their ends.
std::vector<std::string> TextLines(const std::string& text);

// A host file's modification time as DOS packs it, date then time in hex as the trace writes
// them ("1CDA A000": 26 June 1994, 20:00), in local time as mtools sets it; empty when missing.
std::string DosStampOf(const std::string& hostPath);
