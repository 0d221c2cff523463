// velomar-release: builds and lists release files, stamps and checks distribution archives.
#include <cstdio>
#include <cstring>

#include "release_tool/release_commands.h"

namespace {

const char kUsage[] =
    "usage: velomar-release build -o OUT DIR [--exe FILE]\n"
    "       velomar-release list FILE\n"
    "       velomar-release stamp ZIP\n"
    "       velomar-release check ZIP\n";

}  // namespace

bool OneOperand(const char* command, const char* operand, int argc, char** argv,
                std::string& value) {
  if (argc != 1) {
    std::fprintf(stderr, "velomar-release %s: usage: velomar-release %s %s\n", command, command,
                 operand);
    return false;
  }
  value = argv[0];
  return true;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  const struct {
    const char* name;
    int (*run)(int, char**);
  } commands[] = {
      {"build", BuildCommand},
      {"list", ListCommand},
      {"stamp", StampCommand},
      {"check", CheckCommand},
  };
  for (const auto& command : commands)
    if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::fprintf(stderr, "velomar-release: unknown command '%s'\n%s", argv[1], kUsage);
  return 1;
}
