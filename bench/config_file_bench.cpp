// How long saving and loading a whole configuration takes headless: a file of
// 226 lines (26 key lines, 200 rows of the RS-485 table). The goal is a load
// well under 100 ms, so the window never seems to stop.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/headless.h"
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

// The RS-485 table with every row active and filled.
std::shared_ptr<ui::HeadlessFrontEnd> FilledApp() {
  auto front = std::make_shared<ui::HeadlessFrontEnd>();
  if (!testsupport::StartHeadlessApp(front, OSTRELL_UIR, 0, 1)) return nullptr;
  for (int row = 1; row <= 200; ++row) {
    if (row > 1) ui::UserCommitCell(tab_program, TAB_PROGRAM_TABLE, {2, row});
    SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, {3, row}, std::to_string(row % 5));
    SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, {4, row}, "1F");
    SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, {5, row}, "00012F");
    SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, {6, row}, "GetAllMeasurements!");
  }
  return front;
}

void BM_SaveConfiguration(benchmark::State& state) {
  BenchDir dir;
  auto front = FilledApp();
  if (!front) {
    state.SkipWithError("no resource file");
    return;
  }
  for (auto _ : state) {
    front->QueueFileSelect(VAL_NEW_FILE_SELECTED, "bench.log");
    ui::UserPress(tab_program, TAB_PROGRAM_SAVE_FILE);
  }
  if (!front->Popups().empty() && front->Popups().back().kind == ui::PopupRecord::Message) {
    state.SkipWithError("the save failed");
  }
}

void BM_LoadConfiguration(benchmark::State& state) {
  BenchDir dir;
  auto front = FilledApp();
  if (!front) {
    state.SkipWithError("no resource file");
    return;
  }
  front->QueueFileSelect(VAL_NEW_FILE_SELECTED, "bench.log");
  ui::UserPress(tab_program, TAB_PROGRAM_SAVE_FILE);
  for (auto _ : state) {
    front->QueueFileSelect(VAL_EXISTING_FILE_SELECTED, "bench.log");
    ui::UserPress(tab_program, TAB_PROGRAM_LOAD_FILE);
  }
  if (front->Popups().back().kind == ui::PopupRecord::Message) {
    state.SkipWithError("the load failed");
  }
}

}  // namespace

BENCHMARK(BM_SaveConfiguration)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadConfiguration)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
