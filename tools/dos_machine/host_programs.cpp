/*
 * Turns a bare program name into a path and runs it. RunHostTool goes through RunHostProgram,
 * which asks HostProgram, which tries PATH before its fixed folders. An empty path means not found
 * at each of these steps, and then no process is started.
 */
#include "dos_machine/host_programs.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "";
  size_t at = 0;
  // The <= lets an empty last element count: for "/bin:" the second pass starts at 5, the length,
  // and searches ".". An unset PATH is searched as "." too.
  while (at <= dirs.size()) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    const std::string folder = end > at ? dirs.substr(at, end - at) : ".";  // empty: here
    const std::string candidate = folder + "/" + program;
    // A directory can pass the X_OK test as well, hence the check for a regular file.
    if (access(candidate.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(candidate))
      return candidate;
    at = end + 1;
  }
  return "";
}

std::string HostProgram(const std::string& name) {
  const std::string found = FindOnPath(name);
  if (!found.empty()) return found;
  for (const char* folder : {"/usr/sbin/", "/sbin/", "/usr/bin/"}) {
    const std::string path = folder + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

ProcessRun RunHostProgram(const std::string& name, const std::vector<std::string>& args) {
  const std::string program = HostProgram(name);
  if (program.empty()) return {};
  return RunProcess(program, args, {"MTOOLS_SKIP_CHECK=1"});
}

bool RunHostTool(const std::string& name, const std::vector<std::string>& args,
                 std::string* error) {
  const ProcessRun run = RunHostProgram(name, args);
  if (run.exitCode == 0) return true;
  *error += name + (run.ran ? " failed (" + std::to_string(run.exitCode) + "): " : " cannot run") +
            run.err + run.out;
  return false;
}
