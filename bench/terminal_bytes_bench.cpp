// Bytes the terminal front end sends to a terminal (a pty, read on the other side): for one
// gauge step (one more cell's attribute changed, as extraction does), for a whole new screen,
// and for a show with nothing changed, against the 4,000 bytes of the cell array.
// bench/run_terminal_bench.sh prints the ratios.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/crt.h"
#include "platform/host/terminal/host_testing.h"
#include "platform/video.h"
#include "screen/text.h"

namespace {

constexpr double kCellArrayBytes = kVideoBytes;

// The front end on a pty whose other side is read all the time.
class PtyTerminal {
 public:
  PtyTerminal() {
    winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    setenv("TERM", "xterm-256color", 1);
    reader_ = std::thread([this] {
      char buffer[8192];
      for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) bytes_ += n;
    });
    HostResetScreen();
    HostAttachTerminal(slave_, false);
    ready_ = true;
  }
  ~PtyTerminal() {
    if (ready_) HostDetachTerminal();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
    if (reader_.joinable()) reader_.join();
  }
  bool ready() const { return ready_; }
  // Shows the cells and returns the bytes that arrived for it.
  size_t Show() {
    const size_t before = Settled();
    HostShowTerminal();
    return Settled() - before;
  }

 private:
  size_t Settled() {
    size_t seen = bytes_;
    for (int quiet = 0; quiet < 3;) {
      usleep(2000);
      const size_t now = bytes_;
      quiet = now == seen ? quiet + 1 : 0;
      seen = now;
    }
    return seen;
  }
  int master_ = -1, slave_ = -1;
  bool ready_ = false;
  std::thread reader_;
  std::atomic<size_t> bytes_ = 0;
};

void SetCell(int row, int column, uint8_t character, uint8_t attr) {
  VideoWrite(static_cast<uint16_t>((row * 80 + column) * 2), character);
  VideoWrite(static_cast<uint16_t>((row * 80 + column) * 2 + 1), attr);
}

// The progress screen's look: a frame over the screen and the 57-cell gauge in a box.
void DrawProgressScreen() {
  Crt = CrtState();
  Crt.textAttr = 0x07;
  CrtClearScreen();
  CrtFastWrite(Text("Velomar"), 1, 73, 0x07);
  CrtFastWrite(Text("2208/Install"), 2, 69, 0x07);
  for (int column = 0; column < 80; ++column) {
    SetCell(2, column, 0xC4, 0x03);
    SetCell(23, column, 0xC4, 0x03);
  }
  for (int row = 3; row < 23; ++row) {
    SetCell(row, 0, 0xB3, 0x03);
    SetCell(row, 79, 0xB3, 0x03);
  }
  CrtFastWrite(Text("0%           25%           50%           75%         100%"), 15, 13, 0x03);
  for (int i = 0; i < 57; ++i) SetCell(15, 12 + i, i % 14 == 0 ? 0xFE : 0xF9, 0x0E);
  BiosSetCursorShape(0x0900);
}

// A screen unlike the last one in every cell: characters and colours change.
void DrawPattern(int seed) {
  for (int cell = 0; cell < 2000; ++cell)
    SetCell(cell / 80, cell % 80, static_cast<uint8_t>('*' + (cell + seed) % 40),
            static_cast<uint8_t>(1 + (cell / 14 + seed) % 15));
}

void BM_GaugeStep(benchmark::State& state) {
  PtyTerminal pty;
  if (!pty.ready()) {
    state.SkipWithError("no pty");
    return;
  }
  DrawProgressScreen();
  pty.Show();
  size_t bytes = 0, steps = 0;
  int cell = 0;
  for (auto _ : state) {
    SetCell(15, 12 + cell, VideoRead(static_cast<uint16_t>((15 * 80 + 12 + cell) * 2)), 0x70);
    bytes += pty.Show();
    ++steps;
    cell = (cell + 1) % 57;
    if (cell == 0) {
      state.PauseTiming();
      DrawProgressScreen();
      pty.Show();
      state.ResumeTiming();
    }
  }
  state.counters["bytes"] = static_cast<double>(bytes) / steps;
  state.counters["of_cell_array"] = static_cast<double>(bytes) / steps / kCellArrayBytes;
}
BENCHMARK(BM_GaugeStep)->Iterations(114)->Unit(benchmark::kMillisecond);

void BM_WholeNewScreen(benchmark::State& state) {
  PtyTerminal pty;
  if (!pty.ready()) {
    state.SkipWithError("no pty");
    return;
  }
  size_t bytes = 0, screens = 0;
  int seed = 0;
  for (auto _ : state) {
    DrawPattern(seed++);
    bytes += pty.Show();
    ++screens;
  }
  state.counters["bytes"] = static_cast<double>(bytes) / screens;
  state.counters["of_cell_array"] = static_cast<double>(bytes) / screens / kCellArrayBytes;
}
BENCHMARK(BM_WholeNewScreen)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_NothingChanged(benchmark::State& state) {
  PtyTerminal pty;
  if (!pty.ready()) {
    state.SkipWithError("no pty");
    return;
  }
  DrawProgressScreen();
  pty.Show();
  size_t bytes = 0, shows = 0;
  for (auto _ : state) {
    bytes += pty.Show();
    ++shows;
  }
  state.counters["bytes"] = static_cast<double>(bytes) / shows;
  state.counters["of_cell_array"] = static_cast<double>(bytes) / shows / kCellArrayBytes;
}
BENCHMARK(BM_NothingChanged)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
