// ostrell-readout-qt-bench: a read-out of 16 MiB (or the bytes given) from the
// simulated logger, unpaced, into the real Qt window, as the program runs it.
// It reports how long the GUI thread's event loop went without turning (a
// 1 ms timer's longest gap while the data arrives and the view catches up;
// the target is at most 50 ms), how much of that gap was the GUI thread's
// own work (its processor time; the rest is waiting for a processor on a
// busy machine), and the process's peak memory (the target is under 300 MiB).
//
//   ostrell-readout-qt-bench [bytes] [runs]     (default 16777216, 3)
//
// The simulator runs as a process of its own (ostrell-logger-sim), so the
// memory figure is the program's alone. Its memory's size in the flash status
// is the bytes given, or 4 MiB if they are fewer, so that the read-out
// believes all of them. Each run is a fresh process of this
// program, started by the first one, so that each peak is its own. Without a
// display it renders offscreen.
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/main.h"
#include "core/state.h"
#include "platform/frontend.h"
#include "platform/qt/qt_front_end.h"
#include "platform/userint.h"
#include "ui/Pendral_V2_6.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr int kPort = 5;
constexpr std::size_t kLoggerMemory = 4 << 20;

// The GUI thread's own processor time: a gap on a busy machine is partly
// time spent waiting for a processor, which this leaves out.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Figures {
  double seconds = 0;      // from the press to the end of the run
  double longest_gap = 0;  // ms the event loop did not turn
  double longest_busy = 0; // ms of the GUI thread's own processor time in one such gap
  long peak_kib = 0;
  std::size_t bytes_shown = 0;
};

// The program in this process: the window comes up, the read button is
// pressed once the logger's port is chosen, and the run is watched to its end.
int Child(const char* report) {
  static int appArgc = 1;
  static char appName[] = "ostrell-config";
  static char* appArgv[] = {appName, nullptr};
  QApplication app(appArgc, appArgv);
  platform::qt::InstallQtFrontEnd();

  Figures f;
  QElapsedTimer sinceTick, sincePress, shown;
  bool pressed = false, done = false;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  probe.setInterval(1);
  double lastCpu = 0;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    double gap = static_cast<double>(sinceTick.nsecsElapsed()) / 1e6;
    sinceTick.restart();
    double cpu = ThreadCpuMs();
    if (pressed && !done) {
      f.longest_gap = std::max(f.longest_gap, gap);
      f.longest_busy = std::max(f.longest_busy, cpu - lastCpu);
    }
    lastCpu = cpu;
    if (pressed && !done && gap > 50 && std::getenv("OSTRELL_BENCH_TRACE")) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      std::fprintf(stderr, "gap %.1f ms at %.3f s, ending at %ld.%09ld (CLOCK_MONOTONIC)\n", gap,
                   static_cast<double>(sincePress.nsecsElapsed()) / 1e9,
                   static_cast<long>(now.tv_sec), now.tv_nsec);
    }
  });
  QTimer script;
  script.setInterval(5);
  QObject::connect(&script, &QTimer::timeout, [&] {
    QPushButton* read = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!read) read = w->findChild<QPushButton*>(QStringLiteral("TAB_READOUT_READ"));
    }
    if (!pressed) {
      if (!read || main_panel <= 0) return;
      if (!shown.isValid()) {
        // The page first, as a user would choose it before pressing.
        SetCtrlVal(main_panel, MAINPANEL_COMPORT, kPort);
        SetActiveTabPage(main_panel, MAINPANEL_TAB, 3);
        shown.start();
      }
      if (shown.elapsed() < 500) return;
      pressed = true;
      sincePress.start();
      sinceTick.restart();
      lastCpu = ThreadCpuMs();
      probe.start();
      read->click();
      return;
    }
    std::string label, status;
    GetCtrlAttribute(tab_readout, TAB_READOUT_READ, ATTR_LABEL_TEXT, &label);
    GetCtrlVal(main_panel, MAINPANEL_STATUS_TEXT, &status);
    // Over once the run has ended and the view shows every line it read.
    int lines = 0;
    GetNumTextBoxLines(tab_readout, TAB_READOUT_DATA, &lines);
    QPlainTextEdit* view = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!view) view = w->findChild<QPlainTextEdit*>(QStringLiteral("TAB_READOUT_DATA"));
    }
    bool ended = label == "Logger Auslesen!" && !status.empty() && view &&
                 view->document()->blockCount() >= lines;
    if (done || (!ended && sincePress.elapsed() < 300000)) return;
    done = true;
    f.seconds = static_cast<double>(sincePress.nsecsElapsed()) / 1e9;
    std::string text;
    GetCtrlVal(tab_readout, TAB_READOUT_DATA, &text);
    f.bytes_shown = status == "OK!" ? text.size() : 0;
    QuitUserInterface(0);
  });
  script.start();

  int result = app_main(appArgc, appArgv);
  // The front end's windows go before the application does.
  platform::ui::InstallFrontEnd(nullptr);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  f.peak_kib = usage.ru_maxrss;
  std::ofstream(report) << f.seconds << ' ' << f.longest_gap << ' ' << f.longest_busy << ' '
                        << f.peak_kib << ' ' << f.bytes_shown << '\n';
  return result;
}

pid_t Spawn(std::vector<std::string> args, const char* output = nullptr) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output, O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, output, O_WRONLY | O_CREAT, 0644);
  }
  pid_t pid = 0;
  int r = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return r == 0 ? pid : -1;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return Child(argv[2]);
  std::size_t bytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16u << 20;
  int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  std::string self = fs::read_symlink("/proc/self/exe").string();
  fs::path scratch = fs::temp_directory_path() / ("ostrell-readout-" + std::to_string(getpid()));
  fs::create_directories(scratch);
  fs::current_path(scratch);

  std::size_t total = std::max(bytes, kLoggerMemory);
  pid_t sim = Spawn({OSTRELL_SIM, "--set", "flash_used=" + std::to_string(bytes), "--set",
                     "flash_total=" + std::to_string(total), "--path-file",
                     (scratch / "device").string()},
                    "sim-messages.txt");
  std::string device;
  for (int i = 0; i < 200 && device.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::ifstream(scratch / "device") >> device;
  }
  if (sim < 0 || device.empty()) {
    std::fprintf(stderr, "the simulator did not start\n");
    return 1;
  }
  std::ofstream("ostrell_comports.txt") << "COM" << kPort << "=" << device << "\n";

  std::vector<Figures> all;
  for (int i = 0; i < runs; ++i) {
    fs::remove("report.txt");
    pid_t child = Spawn({self, "--child", "report.txt"}, "messages.txt");
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    Figures f;
    std::ifstream("report.txt") >> f.seconds >> f.longest_gap >> f.longest_busy >> f.peak_kib >>
        f.bytes_shown;
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || f.bytes_shown != bytes) {
      std::fprintf(stderr, "run %d: the read-out did not complete (%zu bytes shown); see %s\n",
                   i + 1, f.bytes_shown, (scratch / "messages.txt").c_str());
      kill(sim, SIGTERM);
      return 1;
    }
    all.push_back(f);
  }
  kill(sim, SIGTERM);
  waitpid(sim, nullptr, 0);
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(scratch);

  std::printf("read-out of %zu bytes into the Qt window (%s), %d runs:\n", bytes,
              std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "display", runs);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Figures& f = all[i];
    std::printf("  run %zu: %.2f s (%.1f MB/s), longest event-loop gap %.1f ms (target 50), "
                "of it the GUI thread's own work at most %.1f ms, peak memory %.1f MiB "
                "(target 300)\n",
                i + 1, f.seconds, static_cast<double>(bytes) / f.seconds / 1e6, f.longest_gap,
                f.longest_busy, static_cast<double>(f.peak_kib) / 1024.0);
  }
  return 0;
}
