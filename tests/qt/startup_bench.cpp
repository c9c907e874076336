// ostrell-startup-bench: how long the program takes from process start to
// the first painted main window (the target is 150 ms). A benchmark, not a
// test: it prints the figures and fails only when the program does not start.
//
//   ostrell-startup-bench [runs]        (default 20; QT_QPA_PLATFORM defaults to offscreen)
//
// Each run starts this program again as a child that is the real program
// (the Qt front end and app_main) plus a probe: the child reports when the
// main window's first paint has finished, and the parent takes the time from
// just before it started the child. The child runs in a scratch directory,
// so no saved panel state is read.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
    if (!reported_ && event->type() == QEvent::Paint &&
        watched->objectName() == QLatin1String("MAINPANEL")) {
      reported_ = true;
      // After the paint cycle that this event opens has been flushed.
      QTimer::singleShot(0, [] {
        double inProcess =
            std::chrono::duration<double, std::milli>(Clock::now() - g_main_entered).count();
        char line[64];
        int n = std::snprintf(line, sizeof line, "%.3f\n", inProcess);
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
};

bool RunOnce(const char* self, Run* out) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::string fdText = std::to_string(fds[1]);
  char childFlag[] = "--child";
  std::vector<char*> argv{const_cast<char*>(self), childFlag, fdText.data(), nullptr};
  pid_t pid = 0;
  Clock::time_point start = Clock::now();
  if (posix_spawn(&pid, self, nullptr, nullptr, argv.data(), environ) != 0) return false;
  close(fds[1]);
  std::string line;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
  Clock::time_point painted = Clock::now();
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (line.empty() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  out->total_ms = std::chrono::duration<double, std::milli>(painted - start).count();
  out->in_process_ms = std::atof(line.c_str());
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
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  namespace fs = std::filesystem;
  fs::path scratch = fs::temp_directory_path() / ("ostrell-startup-" + std::to_string(getpid()));
  fs::create_directories(scratch);
  fs::current_path(scratch);

  std::vector<double> totals, inProcess;
  for (int i = 0; i < runs; ++i) {
    Run r{};
    if (!RunOnce(self.c_str(), &r)) {
      std::fprintf(stderr, "run %d: the program did not paint its main window\n", i + 1);
      fs::remove_all(scratch);
      return 1;
    }
    totals.push_back(r.total_ms);
    inProcess.push_back(r.in_process_ms);
  }
  fs::remove_all(scratch);
  std::printf("start-up to the first painted main window, %s, %d runs (target 150 ms):\n",
              std::getenv("QT_QPA_PLATFORM"), runs);
  std::printf("  from process start: median %.1f ms, min %.1f, max %.1f\n", Median(totals),
              *std::min_element(totals.begin(), totals.end()),
              *std::max_element(totals.begin(), totals.end()));
  std::printf("  from main():        median %.1f ms\n", Median(inProcess));
  return 0;
}
