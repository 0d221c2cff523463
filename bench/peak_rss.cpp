// peak_rss COMMAND [ARGUMENT...]: runs the command, its output left as it is, and prints on
// standard error the most memory it held at once (its peak resident set, getrusage's
// ru_maxrss, in KiB) as "peak_rss KIB". Ends with the command's exit code, or 1 when it did not
// run or end normally. bench/run_release_memory_bench.sh measures the release tool with it.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: peak_rss COMMAND [ARGUMENT...]\n");
    return 2;
  }
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    _exit(127);
  }
  int status = 0;
  rusage usage = {};
  if (wait4(child, &status, 0, &usage) != child) return 1;
  std::fprintf(stderr, "peak_rss %ld\n", usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
