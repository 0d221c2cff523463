/*
 * Puts together the text and environment that an emulator run starts from, out of the run's
 * options and the session's paths. The configuration is a fixed template, copied and edited by
 * searching for exact strings in it, so template and searches must change together.
 */
#include "support/dosbox_config.h"

#include "dos_machine/emulator_process.h"
#include "support/dos_session.h"

namespace {

// DOSBox runs with these whatever the user's own configuration says.
const char kConfig[] =
    "[sdl]\n"
    "fullscreen=false\n"
    "output=surface\n"
    "autolock=false\n"
    "waitonerror=false\n"
    "[dosbox]\n"
    "machine=svga_s3\n"
    "memsize=16\n"
    "[cpu]\n"
    "core=auto\n"
    "cycles=max\n"
    "[mixer]\n"
    "nosound=true\n"
    "[midi]\n"
    "mpu401=none\n"
    "mididevice=none\n"
    "[sblaster]\n"
    "sbtype=none\n"
    "[gus]\n"
    "gus=false\n"
    "[speaker]\n"
    "pcspeaker=false\n"
    "tandy=off\n"
    "disney=false\n"
    "[joystick]\n"
    "joysticktype=none\n"
    "[serial]\n"
    "serial1=disabled\n"
    "serial2=disabled\n"
    "[dos]\n"
    "keyboardlayout=none\n"
    "[autoexec]\n";

}  // namespace

std::string DosBoxConfiguration(const std::string& display, const std::string& settings) {
  std::string configuration = kConfig;
  const std::string defaultMachine = "machine=svga_s3";
  // The template must keep this line word for word: if find fails, replace throws
  // std::out_of_range. A display of "hercules" turns it into "machine=hercules".
  configuration.replace(configuration.find(defaultMachine), defaultMachine.size(),
                        "machine=" + display);
  // Lines after [autoexec] would be run as commands, so the settings go in ahead of it. Settings
  // without a section header of their own fall under [dos], the section before.
  configuration.insert(configuration.find("[autoexec]"), settings + "\n");
  return configuration;
}

std::string DosBoxBatchStart(const DosSession& session, const DosRunOptions& options) {
  std::string lines;
  if (options.breakOn) lines += "break on\r\n";
  if (!options.driveD.empty())
    lines += "mount d \"" + session.Path(options.driveD) + "\" -freesize " +
             std::to_string(options.driveDFreeMegabytes) + "\r\n";
  return lines;
}

std::vector<std::string> DosBoxEnvironment(const DosSession& session) {
  // The inherited values are taken out first, since with a name listed twice it is open which
  // entry a program reads.
  std::vector<std::string> env = EnvironmentWithout({"HOME", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER"});
  env.push_back("HOME=" + session.WorkPath("home"));
  env.push_back("SDL_VIDEODRIVER=dummy");
  env.push_back("SDL_AUDIODRIVER=dummy");
  return env;
}
