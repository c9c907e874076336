// ostrell-readout-bench: what a read-out adds to the time the serial line
// takes, and what it costs the processor meanwhile. A real read-out of N
// bytes cannot end before the line has carried every frame at its rate (10
// bits a byte: 9600 baud for the first three requests, 230400 for the chunks
// and the switch back) plus the three 0.1 s pauses: that is the floor, and
// the target is a paced run within 0.5 % of it (an unpaced run's additions
// within 3 %), using at most 2 % of one core above idle.
//
// The logger waits between a chunk's reply and the next request: the bench
// also gives that gap on the line, from the reply's last byte to the
// request's first (the one before "SetBaudrate!9600" included), held to at
// most 10 ms.
//
// Unpaced, the simulator answers at once, so a run's time less its three
// pauses is all that the program and the pseudo-terminal add: chunk
// turnarounds, port opens, reading the bytes, appends to the view, progress
// and redraws; on a real line most of that overlaps the bytes still
// arriving, so the figure is an upper bound. Paced, the simulator takes each
// request only after its time on the line and sends each reply no faster
// than the line carries it: the run against the floor itself. "paced-bytes"
// writes each byte of a reply on its own at its time on the line, as a peer
// that writes byte by byte: the line sets the pace, and the program's
// processor time shows whether it sleeps through it.
//
// The memory holds lines of a time stamp and four values (44 bytes); "short"
// fills it with the shortest lines a logger writes, a time stamp and one
// value ("01.02.2026 12:00:00,5" and CR LF, 23 bytes), the most lines the
// view must index for its size. The memory's size in the flash status is the
// bytes served, or 4 MiB if they are fewer, so that the read-out believes all
// of them.
//
//   ostrell-readout-bench [bytes] [runs] [paced|paced-bytes] [short]
//                                                      (default 1048576, 5)
//
// Headless (the model without a window), the read-out on its real timer
// thread, the simulator on a thread of this process. The processor time is
// the process's less the simulator's thread: the program's threads alone.
// Each run reads into a freshly loaded panel, as the first read-out after
// the program starts: an emptied text box keeps its buffers, so a second
// run into the same one would never show what growing them costs.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <time.h>
#include <vector>

#include "app/main.h"
#include "core/callbacks.h"
#include "core/state.h"
#include "platform/asynctmr.h"
#include "platform/headless.h"
#include "platform/ui_dispatch.h"
#include "platform/ui_model.h"
#include "platform/userint.h"
#include "tests/sim/com_map.h"
#include "tests/sim/logger_sim.h"
#include "ui/Pendral_V2_6.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPort = 3;
constexpr std::size_t kFrameBytes = 13;  // a frame's bytes around its text
constexpr double kPauses = 0.3;          // before the first three requests
constexpr std::size_t kLoggerMemory = 4 << 20;

// Lines of a logger with one sensor, one a minute: "DD.MM.YYYY hh:mm:ss,v"
// and CR LF, 23 bytes each.
std::string ShortLineImage(std::size_t bytes) {
  using namespace std::chrono;
  std::string image;
  image.reserve(bytes + 32);
  for (long minute = 0; image.size() < bytes; ++minute) {
    year_month_day day{sys_days{year{2026} / February / 1} + days{minute / (24 * 60)}};
    char line[32];
    std::snprintf(line, sizeof line, "%02u.%02u.%04d %02ld:%02ld:00,%ld\r\n",
                  static_cast<unsigned>(day.day()), static_cast<unsigned>(day.month()),
                  static_cast<int>(day.year()), minute / 60 % 24, minute % 60, minute % 10);
    image += line;
  }
  image.resize(bytes);
  return image;
}

double LineSeconds(std::size_t textBytes, long baud) {
  return static_cast<double>(textBytes + kFrameBytes) * 10.0 / static_cast<double>(baud);
}

struct Run {
  std::mutex mu;
  std::condition_variable ended;
  bool done = false;
  Clock::time_point started, finished;
};
Run* g_run = nullptr;

// The line as the logger sees it: when each request arrived and when its
// reply's last byte had gone out. Written by the simulator's thread.
class LineLog {
 public:
  void Arrived(std::string_view name) {
    std::lock_guard lock(mu_);
    requests_.push_back({std::string(name), Clock::now(), {}});
  }
  void Replied() {
    std::lock_guard lock(mu_);
    requests_.back().replied = Clock::now();
  }
  // The gaps in milliseconds after each chunk's reply; the last is the one
  // before "SetBaudrate!9600".
  std::vector<double> GapsAfterChunks() {
    std::lock_guard lock(mu_);
    std::vector<double> gaps;
    for (std::size_t i = 0; i + 1 < requests_.size(); ++i) {
      if (requests_[i].name != "ReadFlash!") continue;
      gaps.push_back(std::chrono::duration<double, std::milli>(requests_[i + 1].arrived -
                                                               requests_[i].replied)
                         .count());
    }
    return gaps;
  }

 private:
  struct Request {
    std::string name;
    Clock::time_point arrived, replied;
  };
  std::mutex mu_;
  std::vector<Request> requests_;
};

int Worker(int reserved, int id, int event, void*, double* first, double* previous) {
  g_run->started = Clock::now();
  read_flash_callback(reserved, id, event, nullptr, first, previous);
  {
    std::lock_guard lock(g_run->mu);
    g_run->finished = Clock::now();
    g_run->done = true;
  }
  g_run->ended.notify_all();
  return 0;
}

// The logger's answers, and the line time each frame would take at the rate
// of the logger's port, added up in `floor`.
// Paced, a request is answered only once it would have arrived.
void CountingLogger(sim::LoggerSim& logger, const std::string& image, bool paced, double* floor,
                    LineLog* line) {
  auto answer = [floor, paced, line](std::string_view name, std::string_view args,
                                     std::string reply, sim::LoggerSim& s) {
    line->Arrived(name);
    double request = LineSeconds(name.size() + args.size(), s.LoggerBaud());
    if (paced) std::this_thread::sleep_for(std::chrono::duration<double>(request));
    *floor += request + LineSeconds(reply.size(), s.LoggerBaud());
    s.AfterReply([line] { line->Replied(); });
    return std::optional<std::string>(std::move(reply));
  };
  logger.SetHandler("GetLoggerType!", [answer](sim::LoggerSim& s, std::string_view a) {
    return answer("GetLoggerType!", a, "1", s);
  });
  logger.SetHandler("GetFlashStatus!",
                    [answer, n = image.size()](sim::LoggerSim& s, std::string_view a) {
                      std::size_t total = std::max(n, kLoggerMemory);
                      return answer("GetFlashStatus!", a,
                                    std::to_string(total) + "," + std::to_string(n), s);
                    });
  logger.SetHandler("ReadFlash!", [answer, &image](sim::LoggerSim& s, std::string_view a) {
    std::size_t offset = std::stoul(std::string(a));
    std::size_t count = std::stoul(std::string(a.substr(a.find(',') + 1)));
    return answer("ReadFlash!", a, image.substr(std::min(offset, image.size()), count), s);
  });
  logger.SetHandler("SetBaudrate!", [answer, line](sim::LoggerSim& s, std::string_view a) {
    long baud = std::stol(std::string(a));
    auto reply = answer("SetBaudrate!", a, "Baudrate changed to " + std::string(a), s);
    s.AfterReply([&s, baud, line] {
      line->Replied();
      s.SetLoggerBaud(baud);
    });
    return reply;
  });
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct CpuFigure {
  double seconds = 0;  // processor time of the program's threads
  double percent = 0;  // of one core, over the wall time it was measured in
};

class ProgramCpu {
 public:
  explicit ProgramCpu(sim::LoggerSim& logger) : logger_(logger) {}
  void Start() {
    wall_ = Clock::now();
    process_ = ProcessCpuSeconds();
    sim_ = logger_.CpuSeconds();
  }
  CpuFigure SinceStart() {
    double seconds = ProcessCpuSeconds() - process_ - (logger_.CpuSeconds() - sim_);
    double wall = std::chrono::duration<double>(Clock::now() - wall_).count();
    return {seconds, seconds / wall * 100.0};
  }

 private:
  sim::LoggerSim& logger_;
  Clock::time_point wall_;
  double process_ = 0, sim_ = 0;
};

bool LoadMainPanel() {
  main_panel = LoadPanel(0, OSTRELL_UIR, MAINPANEL);
  if (main_panel < 0) {
    std::fprintf(stderr, "cannot load %s\n", OSTRELL_UIR);
    return false;
  }
  GetPanelHandleFromTabPage(main_panel, MAINPANEL_TAB, 2, &tab_misc);
  GetPanelHandleFromTabPage(main_panel, MAINPANEL_TAB, 3, &tab_readout);
  SetCtrlVal(main_panel, MAINPANEL_LANGUAGE, 0);
  CallCtrlCallback(main_panel, MAINPANEL_LANGUAGE, EVENT_COMMIT, 0, 0, nullptr);
  SetCtrlVal(main_panel, MAINPANEL_COMPORT, kPort);
  return true;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  std::size_t bytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1u << 20;
  int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  sim::Pacing pacing = sim::Pacing::none;
  bool shortLines = false;
  for (int i = 3; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "paced") {
      pacing = sim::Pacing::line;
    } else if (word == "paced-bytes") {
      pacing = sim::Pacing::byte_by_byte;
    } else if (word == "short") {
      shortLines = true;
    } else {
      std::fprintf(stderr, "usage: %s [bytes] [runs] [paced|paced-bytes] [short]\n", argv[0]);
      return 2;
    }
  }
  const bool paced = pacing != sim::Pacing::none;

  sim::ComMapDir dir;
  sim::LoggerSim logger;
  if (!logger.ok()) {
    std::fprintf(stderr, "no pseudo-terminal\n");
    return 1;
  }
  const std::string image = shortLines ? ShortLineImage(bytes) : sim::GeneratedFlashImage(1, bytes);
  dir.Map(kPort, logger.device());
  logger.SetPacing(pacing);
  logger.Start();

  auto front = std::make_shared<platform::ui::HeadlessFrontEnd>();
  platform::ui::InstallFrontEnd(front);
  RegisterAllCallbacks();
  if (!LoadMainPanel()) return 1;
  readout_timer = NewAsyncTimer(0.1, -1, 0, Worker, nullptr);

  // What the program costs with nothing to do, the baseline of the figures below.
  ProgramCpu cpu(logger);
  cpu.Start();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double idlePercent = cpu.SinceStart().percent;

  std::vector<double> walls, floors, overheads, cpuSeconds, cpuPercents;
  std::vector<double> gaps, switchBackGaps, largestGaps;
  // Kept to the end: the simulator may note a run's last reply after the run.
  std::deque<LineLog> lines;
  for (int i = 0; i < runs; ++i) {
    if (i > 0) {
      DiscardPanel(main_panel);
      if (!LoadMainPanel()) std::_Exit(1);
    }
    double floor = kPauses;
    LineLog& line = lines.emplace_back();
    CountingLogger(logger, image, paced, &floor, &line);
    Run run;
    g_run = &run;
    cpu.Start();
    platform::ui::UserPress(tab_readout, TAB_READOUT_READ);
    {
      std::unique_lock lock(run.mu);
      run.ended.wait(lock, [&] { return run.done; });
    }
    CpuFigure used = cpu.SinceStart();
    cpuSeconds.push_back(used.seconds);
    cpuPercents.push_back(used.percent);
    std::string shown, status;
    GetCtrlVal(tab_readout, TAB_READOUT_DATA, &shown);
    GetCtrlVal(main_panel, MAINPANEL_STATUS_TEXT, &status);
    if (shown != image || status != "OK!") {
      std::fprintf(stderr, "run %d: the read-out did not complete\n", i + 1);
      DiscardAsyncTimer(readout_timer);
      std::_Exit(1);
    }
    double wall = std::chrono::duration<double>(run.finished - run.started).count();
    walls.push_back(wall);
    floors.push_back(floor);
    // Unpaced, the whole run less its pauses is overhead; paced, what the
    // run takes beyond the floor.
    overheads.push_back((paced ? wall - floor : wall - kPauses) / floor * 100.0);
    std::vector<double> runGaps = line.GapsAfterChunks();
    if (runGaps.empty()) continue;  // nothing stored, no chunk asked
    switchBackGaps.push_back(runGaps.back());
    largestGaps.push_back(*std::max_element(runGaps.begin(), runGaps.end()));
    gaps.insert(gaps.end(), runGaps.begin(), runGaps.end());
  }
  DiscardAsyncTimer(readout_timer);
  logger.Stop();

  std::printf("read-out of %zu bytes in lines of %s, %d runs:\n", bytes,
              shortLines ? "23 bytes (a time stamp and one value)"
                         : "44 bytes (a time stamp and four values)",
              runs);
  std::printf("  floor on a real line (every frame at its rate + 3 x 0.1 s): %.3f s\n",
              Median(floors));
  std::printf("  run against %s: median %.3f s, min %.3f, max %.3f\n",
              pacing == sim::Pacing::byte_by_byte ? "a logger writing byte by byte at the line rate"
              : paced                             ? "a logger paced at the line rate"
                                                  : "an unpaced logger",
              Median(walls),
              *std::min_element(walls.begin(), walls.end()),
              *std::max_element(walls.begin(), walls.end()));
  std::printf("  %s: median %.2f %% of the floor, max %.2f %% (target %s)\n",
              paced ? "over the floor" : "what the program adds, at most", Median(overheads),
              *std::max_element(overheads.begin(), overheads.end()), paced ? "0.5 %" : "3 %");
  std::printf("  processor time of the program's threads: median %.3f s, %.2f %% of one core "
              "(min %.2f, max %.2f); idle %.2f %% (target: 2 %% above idle)\n",
              Median(cpuSeconds), Median(cpuPercents),
              *std::min_element(cpuPercents.begin(), cpuPercents.end()),
              *std::max_element(cpuPercents.begin(), cpuPercents.end()), idlePercent);
  if (!gaps.empty()) {
    std::printf("  gap on the line from a chunk's reply to the next request: median %.2f ms, "
                "largest %.2f ms (target 10 ms); largest of each run:",
                Median(gaps), *std::max_element(gaps.begin(), gaps.end()));
    for (double g : largestGaps) std::printf(" %.2f", g);
    std::printf("\n  of which before \"SetBaudrate!9600\": median %.2f ms, largest %.2f ms\n",
                Median(switchBackGaps),
                *std::max_element(switchBackGaps.begin(), switchBackGaps.end()));
  }
  DiscardPanel(main_panel);
  platform::ui::InstallFrontEnd(nullptr);
  return 0;
}
