// What DOSBox and DOSBox-X share in a session: the configuration they run with, and the batch
// lines that give them BREAK ON and drive D:, which FreeDOS gets from its machine instead.
#pragma once

#include <string>
#include <vector>

#include "support/dos_run.h"

class DosSession;

// The whole configuration of a run: this harness's own, whatever the user's configuration
// says, with the display and the settings given, up to and including "[autoexec]".
std::string DosBoxConfiguration(const std::string& display, const std::string& settings);
// "break on" and the mount of drive D:, as the options ask for them, each with CR LF.
std::string DosBoxBatchStart(const DosSession& session, const DosRunOptions& options);
// The environment of the emulator: SDL's dummy drivers, and a home folder of the session's own,
// where DOSBox writes its default configuration.
std::vector<std::string> DosBoxEnvironment(const DosSession& session);
