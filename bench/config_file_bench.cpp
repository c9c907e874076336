// How long saving and loading a whole configuration takes headless: a file of
// 226 lines (26 key lines, 200 rows of the RS-485 table). The goal is a load
// well under 100 ms, so the window never seems to stop.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/headless.h"
#include "platform/ui_dispatch.h"
#include "platform/ui_model.h"
#include "tests/support/headless_app.h"

namespace {

namespace ui = platform::ui;

// A fresh working directory holding the benchmark's files.
class BenchDir {
 public:
  BenchDir() {
    path_ = std::filesystem::temp_directory_path() /
            ("ostrell-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~BenchDir() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(path_);
  }

 private:
  std::filesystem::path path_, old_;
};

// The RS-485 table with every row active and filled, or nothing (and the
// benchmark skipped) without the resource file.
std::shared_ptr<ui::HeadlessFrontEnd> FilledApp(benchmark::State& state) {
  auto front = std::make_shared<ui::HeadlessFrontEnd>();
  if (!testsupport::StartHeadlessApp(front, OSTRELL_UIR, 0, 1)) {
    state.SkipWithError("no resource file");
    return nullptr;
  }
  for (int row = 1; row <= 200; ++row) {
    if (row > 1) ui::UserCommitCell(tab_program, TAB_PROGRAM_TABLE, {2, row});
    SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, {3, row}, std::to_string(row % 5));
    SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, {4, row}, "1F");
    SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, {5, row}, "00012F");
    SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, {6, row}, "GetAllMeasurements!");
  }
  return front;
}

// Presses the save or load button with its file dialog answered.
void Press(ui::HeadlessFrontEnd& front, int button, int dialogResult) {
  front.QueueFileSelect(dialogResult, "bench.log");
  ui::UserPress(tab_program, button);
}

// Either operation tells a failure in a message popup.
void SkipIfFailed(benchmark::State& state, const ui::HeadlessFrontEnd& front) {
  for (const auto& popup : front.Popups()) {
    if (popup.kind == ui::PopupRecord::Message) state.SkipWithError(popup.text.c_str());
  }
}

void BM_SaveConfiguration(benchmark::State& state) {
  BenchDir dir;
  auto front = FilledApp(state);
  if (!front) return;
  for (auto _ : state) Press(*front, TAB_PROGRAM_SAVE_FILE, VAL_NEW_FILE_SELECTED);
  SkipIfFailed(state, *front);
}

void BM_LoadConfiguration(benchmark::State& state) {
  BenchDir dir;
  auto front = FilledApp(state);
  if (!front) return;
  Press(*front, TAB_PROGRAM_SAVE_FILE, VAL_NEW_FILE_SELECTED);
  for (auto _ : state) Press(*front, TAB_PROGRAM_LOAD_FILE, VAL_EXISTING_FILE_SELECTED);
  SkipIfFailed(state, *front);
}

// Files at the loader's 16 MiB bound, the worst it reads whole: what the
// window waits for when a large file is chosen.
enum LargeFile {
  kLogText,      // a program's log: lines of text, none of them a key line
  kOneByteOver,  // refused at its size
  kLongLines,    // lines of the longest length a load takes
  kSwitchLines,  // nothing but key lines that run a callback each
};

std::string LargeFileText(LargeFile kind) {
  constexpr std::size_t kBound = 16 << 20;
  std::string unit;
  switch (kind) {
    case kLogText:
      unit = "2024-05-17T10:42:13.512+02:00 host daemon[1234]: connection from 10.0.0.7 closed\n";
      break;
    case kOneByteOver: return std::string(kBound + 1, '\n');
    case kLongLines: unit = std::string(6 * 32767 + 5, 'h') + "\n"; break;
    case kSwitchLines: unit = "Enable_GSM_Modem=1\r\n"; break;
  }
  std::string text;
  while (text.size() + unit.size() <= kBound) text += unit;
  return text;
}

void BM_LoadLargeFile(benchmark::State& state) {
  BenchDir dir;
  auto front = FilledApp(state);
  if (!front) return;
  auto kind = static_cast<LargeFile>(state.range(0));
  {
    std::ofstream out("bench.log", std::ios::binary);
    out << LargeFileText(kind);
  }
  for (auto _ : state) Press(*front, TAB_PROGRAM_LOAD_FILE, VAL_EXISTING_FILE_SELECTED);
  if (kind != kOneByteOver) SkipIfFailed(state, *front);
}

}  // namespace

BENCHMARK(BM_SaveConfiguration)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadConfiguration)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLargeFile)
    ->ArgName("kind")
    ->DenseRange(kLogText, kSwitchLines)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
