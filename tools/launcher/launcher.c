// The executable part of a host release. When the release file is run, this program is what the
// kernel loads; it hands the release file itself to velomar-install, found next to the release or
// else on PATH, with the user's arguments passed through unchanged (the installer refuses any).
#define _GNU_SOURCE
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kNotFoundExitCode = 200 };

static const char kInstallerName[] = "velomar-install";

static int IsRunnable(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISREG(info.st_mode) && access(path, X_OK) == 0;
}

// dir (its first length characters; "." when empty) and the installer's name into out.
static int JoinInstallerPath(char* out, size_t capacity, const char* dir, size_t length) {
  if (length == 0) {
    dir = ".";
    length = 1;
  }
  const int n = snprintf(out, capacity, "%.*s/%s", (int)length, dir, kInstallerName);
  return n > 0 && (size_t)n < capacity;
}

static int FindNextTo(const char* file, char* out, size_t capacity) {
  const char* slash = strrchr(file, '/');
  if (slash == NULL) return 0;
  return JoinInstallerPath(out, capacity, file, (size_t)(slash - file)) && IsRunnable(out);
}

// Searched as the shell searches PATH: an empty element is the current directory.
static int FindOnPath(char* out, size_t capacity) {
  const char* path = getenv("PATH");
  if (path == NULL) path = "/usr/local/bin:/usr/bin:/bin";
  for (;;) {
    const char* end = strchr(path, ':');
    const size_t length = end != NULL ? (size_t)(end - path) : strlen(path);
    if (JoinInstallerPath(out, capacity, path, length) && IsRunnable(out)) return 1;
    if (end == NULL) return 0;
    path = end + 1;
  }
}

int main(int argc, char** argv) {
  (void)argc;  // the arguments go on as argv has them
  // The file the kernel loaded is the release file, wherever and however it was started.
  char release[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", release, sizeof release - 1);
  if (length <= 0) {
    fprintf(stderr, "Cannot find the release file's own path (/proc/self/exe): %s\n",
            strerror(errno));
    return kNotFoundExitCode;
  }
  release[length] = '\0';

  char installer[PATH_MAX];
  if (!FindNextTo(release, installer, sizeof installer) &&
      !FindOnPath(installer, sizeof installer)) {
    fprintf(stderr, "Cannot find %s next to %s or on PATH\n", kInstallerName, release);
    return kNotFoundExitCode;
  }
  if (setenv("VELOMAR_RELEASE", release, 1) != 0) {
    fprintf(stderr, "Cannot set VELOMAR_RELEASE: %s\n", strerror(errno));
    return kNotFoundExitCode;
  }
  argv[0] = installer;
  execv(installer, argv);
  fprintf(stderr, "Cannot run %s: %s\n", installer, strerror(errno));
  return kNotFoundExitCode;
}
