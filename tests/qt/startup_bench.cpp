// ostrell-startup-bench: how long the program takes from process start to
// the first painted main window (the target is 150 ms). A benchmark, not a
// test: it prints the figures and fails only when the program does not start.
//
//   ostrell-startup-bench [runs]        (default 20)
//
// It measures on the display it is given, as the program would start there:
// QT_QPA_PLATFORM as set, else the X or Wayland display of DISPLAY or
// WAYLAND_DISPLAY; only with no display at all does it fall back to
// offscreen. The figures name the platform Qt used, so an Xvfb figure can be
// reproduced with: xvfb-run -a -s "-screen 0 1366x768x24" ostrell-startup-bench
//
// Each run starts this program again as a child that is the real program
// (the Qt front end and app_main) plus a probe: the child reports when the
// main window's first paint has finished, and the parent takes the time from
// just before it started the child. The child runs in a scratch directory,
// so no saved panel state is read.
#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/main.h"
#include "platform/qt/qt_front_end.h"
#include "platform/userint.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
Clock::time_point g_main_entered;
int g_report_fd = -1;

class PaintProbe : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The window paints through the widgets inside it (its scroll area's
    // among them), so the first paint of any of them counts.
    auto* widget = event->type() == QEvent::Paint ? qobject_cast<QWidget*>(watched) : nullptr;
    if (!reported_ && widget && widget->window()->objectName() == QLatin1String("MAINPANEL")) {
      reported_ = true;
      // After the paint cycle that this event opens has been flushed.
      QTimer::singleShot(0, [] {
        double inProcess =
            std::chrono::duration<double, std::milli>(Clock::now() - g_main_entered).count();
        char line[128];
        int n = std::snprintf(line, sizeof line, "%.3f %s\n", inProcess,
                              QGuiApplication::platformName().toUtf8().constData());
        if (write(g_report_fd, line, static_cast<std::size_t>(n)) != n) std::_Exit(3);
        QuitUserInterface(0);
      });
    }
    return false;
  }

 private:
  bool reported_ = false;
};

void InstallProbe() { qApp->installEventFilter(new PaintProbe(qApp)); }

int Child(int fd, char* argv0) {
  g_report_fd = fd;
  // Runs inside the QApplication constructor, wherever the front end makes it.
  qAddPreRoutine(InstallProbe);
  platform::qt::InstallQtFrontEnd();
  char* argv[] = {argv0, nullptr};
  return app_main(1, argv);
}

struct Run {
  double total_ms;
  double in_process_ms;
  std::string platform;  // the Qt platform plugin the child ran on
};

// The child's own messages (Qt's warnings) go to a file, shown only when a
// run fails, so that the figures stand alone.
constexpr const char* kChildMessages = "child-messages.txt";

bool RunOnce(const char* self, Run* out) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::string fdText = std::to_string(fds[1]);
  char childFlag[] = "--child";
  std::vector<char*> argv{const_cast<char*>(self), childFlag, fdText.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, kChildMessages,
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  Clock::time_point start = Clock::now();
  int spawned = posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  close(fds[1]);
  // A child that never paints is stopped after a while instead of holding
  // the benchmark for good.
  const Clock::time_point giveUp = start + std::chrono::seconds(30);
  std::string line;
  char c = 0;
  for (;;) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now()).count());
    pollfd pfd{fds[0], POLLIN, 0};
    if (left <= 0 || poll(&pfd, 1, left) <= 0) {
      kill(pid, SIGKILL);
      line.clear();
      break;
    }
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    line += c;
  }
  Clock::time_point painted = Clock::now();
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (line.empty() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  out->total_ms = std::chrono::duration<double, std::milli>(painted - start).count();
  out->in_process_ms = std::atof(line.c_str());
  std::size_t blank = line.find(' ');
  out->platform = blank == std::string::npos ? "?" : line.substr(blank + 1);
  return true;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  g_main_entered = Clock::now();
  if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return Child(std::atoi(argv[2]), argv[0]);

  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  auto given = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  bool fallback = !given("QT_QPA_PLATFORM") && !given("DISPLAY") && !given("WAYLAND_DISPLAY");
  if (fallback) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  namespace fs = std::filesystem;
  fs::path scratch = fs::temp_directory_path() / ("ostrell-startup-" + std::to_string(getpid()));
  fs::create_directories(scratch);
  fs::current_path(scratch);

  std::vector<double> totals, inProcess;
  std::string platform;
  for (int i = 0; i < runs; ++i) {
    Run r{};
    if (!RunOnce(self.c_str(), &r)) {
      std::fprintf(stderr, "run %d: the program did not paint its main window\n", i + 1);
      std::ifstream messages(kChildMessages);
      std::fprintf(stderr, "%s",
                   std::string(std::istreambuf_iterator<char>(messages), {}).c_str());
      fs::remove_all(scratch);
      return 1;
    }
    totals.push_back(r.total_ms);
    inProcess.push_back(r.in_process_ms);
    platform = r.platform;
  }
  fs::remove_all(scratch);
  std::string where = platform;
  if (fallback) {
    where += " (no display given)";
  } else if (platform == "xcb" && given("DISPLAY")) {
    where += std::string(" on DISPLAY ") + std::getenv("DISPLAY");
  }
  std::printf("start-up to the first painted main window, %s, %d runs (target 150 ms):\n",
              where.c_str(), runs);
  std::printf("  from process start: median %.1f ms, min %.1f, max %.1f\n", Median(totals),
              *std::min_element(totals.begin(), totals.end()),
              *std::max_element(totals.begin(), totals.end()));
  std::printf("  from main():        median %.1f ms\n", Median(inProcess));
  return 0;
}
