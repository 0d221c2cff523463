// Bytes the terminal front end sends to a terminal (a pty, read on the other side): for one
// gauge step (one more cell's attribute changed, as extraction does) on a colour and on a
// monochrome display, on average, at most and for the first step after the whole screen was
// shown; for a whole new screen; and for a show with nothing changed, against the 4,000 bytes of
// the cell array. bench/run_terminal_bench.sh prints the ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/crt.h"
#include "platform/host/terminal/host_testing.h"
#include "platform/video.h"
#include "screen/text.h"
#include "tests/support/pty_terminal.h"

namespace {

constexpr double kCellArrayBytes = kVideoBytes;

// The bytes of a show of the cells as they are, counted once nothing has arrived for 3 checks
// 2 ms apart.
size_t Show(PtyTerminal& pty) {
  return pty.Show(2000, 3);
}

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

// Runs the iterations on a new pty, each one a step that returns the bytes of its show, and
// reports the bytes a show takes on average (also against the cell array), at most, and for the
// first step. The screen that prepare draws, if any, is shown before the first step.
template <typename Step>
void MeasureShows(benchmark::State& state, bool monochrome, void (*prepare)(), Step step) {
  PtyTerminal pty(monochrome);
  if (!pty.ready()) {
    state.SkipWithError("no pty");
    return;
  }
  if (prepare != nullptr) {
    prepare();
    Show(pty);
  }
  std::vector<size_t> shows;
  for (auto _ : state) shows.push_back(step(pty));
  size_t bytes = 0;
  for (const size_t show : shows) bytes += show;
  const double average = static_cast<double>(bytes) / static_cast<double>(shows.size());
  state.counters["bytes"] = average;
  state.counters["of_cell_array"] = average / kCellArrayBytes;
  state.counters["most"] = static_cast<double>(*std::max_element(shows.begin(), shows.end()));
  state.counters["first"] = static_cast<double>(shows.front());
}

// Fills the gauge cell by cell, twice: the first step follows the whole progress screen, the
// first of the second round the screen with its gauge emptied again.
void GaugeSteps(benchmark::State& state, bool monochrome) {
  int cell = 0;
  MeasureShows(state, monochrome, DrawProgressScreen, [&](PtyTerminal& pty) {
    // The cell is changed inside the count: writing it may already make the front end show it.
    const size_t bytes = pty.BytesOf(
        [&] {
          SetCell(15, 12 + cell, VideoRead(static_cast<uint16_t>((15 * 80 + 12 + cell) * 2)), 0x70);
        },
        2000, 3);
    cell = (cell + 1) % 57;
    if (cell == 0) {
      state.PauseTiming();
      DrawProgressScreen();
      Show(pty);
      state.ResumeTiming();
    }
    return bytes;
  });
}

void BM_GaugeStep(benchmark::State& state) {
  GaugeSteps(state, false);
}
BENCHMARK(BM_GaugeStep)->Iterations(114)->Unit(benchmark::kMillisecond);

void BM_GaugeStepMonochrome(benchmark::State& state) {
  GaugeSteps(state, true);
}
BENCHMARK(BM_GaugeStepMonochrome)->Iterations(114)->Unit(benchmark::kMillisecond);

void BM_WholeNewScreen(benchmark::State& state) {
  int seed = 0;
  MeasureShows(state, false, nullptr, [&](PtyTerminal& pty) {
    return pty.BytesOf([&] { DrawPattern(seed++); }, 2000, 3);
  });
}
BENCHMARK(BM_WholeNewScreen)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_NothingChanged(benchmark::State& state) {
  MeasureShows(state, false, DrawProgressScreen, [](PtyTerminal& pty) { return Show(pty); });
}
BENCHMARK(BM_NothingChanged)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
