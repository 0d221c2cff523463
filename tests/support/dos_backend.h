// The emulators behind a DOS session, one backend each (dosbox_backend.cpp,
// dosbox_x_backend.cpp, freedos_backend.cpp): how the session runs its batch under that emulator
// and what the emulator offers. Tests go through DosSession and support/dos_emulator.h, never here.
#pragma once

#include <string>

#include "support/dos_run.h"

class DosSession;

class DosBackend {
 public:
  virtual ~DosBackend() = default;

  // What the emulator lacks here ("DOSBox (dosbox on PATH, ...)"); empty when it runs.
  virtual std::string Missing() const = 0;
  // Whether that lack fails a test rather than skips it.
  virtual bool LackFailsTests() const;
  // The command interpreter that its DOS starts programs through.
  virtual std::string Shell() const = 0;
  virtual bool KeepsFileDates() const { return false; }
  virtual bool ShowsDisplay(const std::string& display) const;
  // Why the options cannot go together in a run here; empty when they can.
  virtual std::string Refusal(const DosRunOptions& options) const;
  // A batch line that sets the variable in the shell's environment, blanks kept.
  virtual std::string SetVariableLine(const DosSession& session, const std::string& name,
                                      const std::string& value) const;
  // What RUN.BAT holds between "@echo off" and the session's lines.
  virtual std::string BatchStart(const DosSession& session, const DosRunOptions& options) const = 0;
  // Runs C:\RUN.BAT, already on the session's drive, with the options, whose emulator is this
  // one and whose Refusal is empty.
  virtual DosRun Run(const DosSession& session, const DosRunOptions& options) const = 0;
};

const DosBackend& DosBoxBackend();
const DosBackend& DosBoxXBackend();
const DosBackend& FreeDosBackend();
const DosBackend& BackendOf(DosEmulator emulator);
