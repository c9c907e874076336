// A whole programming run (200 active rows, the GSM modem on: 222 requests)
// against the simulated logger whose replies go out at the line's rate, timed
// against the floor the line and the run's own pauses set: 0.1 s before each
// request, and 10 bits at 9600 baud for every byte of each request and reply
// frame. A pseudo-terminal delivers a request at once, so the logger here
// answers only after the request's own time on a real line.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "link/link.h"
#include "platform/ui_dispatch.h"
#include "tests/sim/com_map.h"
#include "tests/sim/logger_sim.h"
#include "tests/sim/sim_area.h"
#include "tests/support/headless_app.h"

namespace {

constexpr int kPort = 9;
constexpr double kPause = 0.1;
constexpr double kSecondsPerByte = 10.0 / kLinkBaud;
constexpr std::size_t kFrameOverhead = 13;  // sync, header, length, CRC

// Every request of the run answered only once the request would have arrived
// on a real line; counts the requests and the bytes of both directions.
void AnswerAtLineSpeed(sim::LoggerSim& logger, std::atomic<long>* requests,
                       std::atomic<long>* bytes) {
  // The handlers keep their state in the simulator's values, so a second
  // set of them serves the same logger.
  static const sim::Areas areas = sim::MakeAreas();
  for (const sim::Area& area : areas.all()) {
    if (area.name != "logger" && area.name != "programming") continue;
    for (const auto& [name, handler] : area.handlers) {
      logger.SetHandler(name, [=, name = name, handler = handler](
                                  sim::LoggerSim& s, std::string_view args) {
        std::size_t requestBytes = kFrameOverhead + name.size() + args.size();
        std::this_thread::sleep_for(
            std::chrono::duration<double>(static_cast<double>(requestBytes) * kSecondsPerByte));
        std::optional<std::string> reply = handler(s, args);
        ++*requests;
        *bytes += static_cast<long>(requestBytes + (reply ? kFrameOverhead + reply->size() : 0));
        return reply;
      });
    }
  }
}

void SetUpTheRun() {
  for (int row = 1; row <= 200; ++row) {
    auto cell = [row](int column, const std::string& text) {
      SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, MakePoint(column, row), text);
    };
    cell(2, "Ja");
    cell(3, std::to_string(row % 5));
    cell(4, "0A");
    cell(5, std::to_string(100000 + row));
    cell(6, "GetAllMeasurements!");
  }
  SetCtrlVal(tab_program, TAB_PROGRAM_INTERVAL_MIN, 15);
  SetCtrlVal(tab_gsm, TAB_GSM_ENABLE, 1);
  const std::pair<int, const char*> texts[] = {
      {TAB_GSM_PIN, "4711"},           {TAB_GSM_APN, "internet.example"},
      {TAB_GSM_USER, "gast"},          {TAB_GSM_PASSWORD, "geheim"},
      {TAB_GSM_FTP_SERVER, "ftp.example.org"}, {TAB_GSM_FTP_USER, "pegel"},
      {TAB_GSM_FTP_PASSWORD, "ftp-geheim"}, {TAB_GSM_FTP_PATH, "/upload/nord"},
      {TAB_GSM_STATION_ID, "Nord 7"},
  };
  for (const auto& [field, text] : texts) SetCtrlVal(tab_gsm, field, text);
  SetCtrlVal(main_panel, MAINPANEL_COMPORT, kPort);
}

void BM_ProgrammingRun(benchmark::State& state) {
  sim::ComMapDir dir;
  sim::LoggerSim logger;
  if (!logger.ok()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  logger.SetPacing(sim::Pacing::line);
  std::atomic<long> requests{0}, bytes{0};
  AnswerAtLineSpeed(logger, &requests, &bytes);
  dir.Map(kPort, logger.device());
  logger.Start();
  auto front = std::make_shared<platform::ui::HeadlessFrontEnd>();
  if (!testsupport::StartHeadlessApp(front, OSTRELL_UIR, 0, 1)) {
    state.SkipWithError("the resource file did not load");
    return;
  }
  SetUpTheRun();

  double seconds = 0;
  for (auto _ : state) {
    requests = 0;
    bytes = 0;
    auto start = std::chrono::steady_clock::now();
    platform::ui::UserPress(tab_program, TAB_PROGRAM_PROGRAM_LOGGER);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  std::string statusText;
  GetCtrlVal(main_panel, MAINPANEL_STATUS_TEXT, &statusText);
  if (statusText != "OK!" || requests != 222) {
    state.SkipWithError(("the run did not succeed: " + statusText + ", " +
                         std::to_string(requests.load()) + " requests")
                            .c_str());
  }
  double floor = static_cast<double>(requests) * kPause +
                 static_cast<double>(bytes) * kSecondsPerByte;
  state.counters["requests"] = static_cast<double>(requests);
  state.counters["line_bytes"] = static_cast<double>(bytes);
  state.counters["floor_s"] = floor;
  state.counters["wall_s"] = seconds;
  state.counters["over_floor_%"] = (seconds / floor - 1) * 100;
  DiscardPanel(main_panel);
  DiscardPanel(preview_panel);
  DiscardPanel(textbox_panel);
  main_panel = preview_panel = textbox_panel = 0;
}

}  // namespace

BENCHMARK(BM_ProgrammingRun)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_MAIN();
