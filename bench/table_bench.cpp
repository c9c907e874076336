// What a logger-type change costs with a large additional-commands file:
// 20,000 commands, each offered by all 200 rows of the measurement table.
// The goal: well under a tenth of a second and a few megabytes, whatever the
// number of rows, as the rows share one command list.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/main.h"
#include "core/state.h"
#include "platform/headless.h"
#include "platform/ui_model.h"
#include "platform/userint.h"
#include "ui/Pendral_V2_6.h"

namespace {

long ResidentKilobytes() {
  std::ifstream in("/proc/self/status");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == "VmRSS:") {
      in >> value;
      return value;
    }
    std::getline(in, key);
  }
  return 0;
}

void RebuildTableWith20000Commands(benchmark::State& state) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("table-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path old = fs::current_path();
  fs::current_path(dir);
  {
    std::ofstream out("OstrellRS485_Additional_Commands.txt", std::ios::binary);
    for (int i = 0; i < 20000; ++i) out << "GetCustomCommand" << i << "!\r\n";
  }
  platform::ui::InstallFrontEnd(std::make_shared<platform::ui::HeadlessFrontEnd>());
  RegisterAllCallbacks();
  main_panel = LoadPanel(0, OSTRELL_UIR, MAINPANEL);
  GetPanelHandleFromTabPage(main_panel, MAINPANEL_TAB, 0, &tab_program);
  SetCtrlVal(main_panel, MAINPANEL_LANGUAGE, 1);
  SetCtrlVal(main_panel, MAINPANEL_LOGGER_TYPE, 1);

  long before = ResidentKilobytes();
  for (auto _ : state) {
    CallCtrlCallback(main_panel, MAINPANEL_LOGGER_TYPE, EVENT_COMMIT, 0, 0, nullptr);
  }
  state.counters["rss_growth_MB"] =
      static_cast<double>(ResidentKilobytes() - before) / 1024.0;
  int items = 0;
  GetNumTableCellRingItems(tab_program, TAB_PROGRAM_TABLE, MakePoint(6, 200), &items);
  state.counters["commands_per_row"] = items;

  DiscardPanel(main_panel);
  platform::ui::InstallFrontEnd(nullptr);
  fs::current_path(old);
  fs::remove_all(dir);
}
BENCHMARK(RebuildTableWith20000Commands)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
