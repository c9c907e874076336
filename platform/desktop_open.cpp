#include "platform/desktop_open.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace platform {

namespace {

constexpr const char* kOpener = "xdg-open";
// Only where the kernel gives no process descriptor to wait on is an ended
// opener looked for this often.
constexpr int kNoDescriptorPollMs = 250;

// Through the system call itself: this C library's header for it declares
// it without C linkage.
int PidDescriptor(pid_t pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0u));
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// One thread follows every opener: it sleeps in poll() on the openers'
// process descriptors and on a wake-up counter, so it costs nothing while
// the openers run and can be stopped at once.
class OpenerWatch {
 public:
  OpenerWatch() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~OpenerWatch() {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    Wake();
    if (thread_.joinable()) thread_.join();
    for (Opener& o : added_) Forget(o);
    if (wake_ >= 0) ::close(wake_);
  }
  OpenerWatch(const OpenerWatch&) = delete;
  OpenerWatch& operator=(const OpenerWatch&) = delete;

  // False when no watcher can run: then no opener is to be started.
  bool Ready() {
    std::lock_guard lock(mu_);
    if (wake_ < 0 || stop_) return false;
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { Run(); });
      } catch (const std::system_error&) {
        return false;
      }
    }
    return true;
  }

  void Watch(pid_t pid, std::function<void()> failed) {
    // A descriptor taken before the opener is reaped names it even if it has
    // ended already: only its parent, this thread's owner, reaps it.
    Opener o{pid, PidDescriptor(pid), std::move(failed)};
    {
      std::lock_guard lock(mu_);
      added_.push_back(std::move(o));
    }
    Wake();
  }

 private:
  struct Opener {
    pid_t pid = -1;
    int pidfd = -1;
    std::function<void()> failed;
  };

  void Wake() {
    if (wake_ >= 0) {
      std::uint64_t one = 1;
      [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
    }
  }

  static void Forget(Opener& o) {
    if (o.pidfd >= 0) ::close(o.pidfd);
    o.pidfd = -1;
  }

  // True when the opener has ended: its end handled, then reaped. Peeking
  // first keeps it unreaped while `failed` runs, so whoever sees it reaped
  // knows its end was told.
  static bool Ended(Opener& o) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(o.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      if (errno == EINTR) return false;
      Forget(o);  // not ours to wait for any more: nothing to learn
      return true;
    }
    if (info.si_pid != o.pid) return false;
    if (info.si_code == CLD_EXITED && info.si_status != 0 && o.failed) o.failed();
    while (::waitid(P_PID, static_cast<id_t>(o.pid), &info, WEXITED) != 0 && errno == EINTR) {
    }
    Forget(o);
    return true;
  }

  void Run() {
    std::vector<Opener> watched;
    std::vector<pollfd> fds;
    while (true) {
      {
        std::lock_guard lock(mu_);
        if (stop_) break;
        for (Opener& o : added_) watched.push_back(std::move(o));
        added_.clear();
      }
      std::erase_if(watched, Ended);

      fds.assign(1, pollfd{wake_, POLLIN, 0});
      bool blind = false;
      for (const Opener& o : watched) {
        if (o.pidfd >= 0) {
          fds.push_back(pollfd{o.pidfd, POLLIN, 0});
        } else {
          blind = true;
        }
      }
      ::poll(fds.data(), fds.size(), blind ? kNoDescriptorPollMs : -1);
      std::uint64_t count = 0;
      [[maybe_unused]] ssize_t n = ::read(wake_, &count, sizeof count);
    }
    // Openers still running outlive the program; the system reaps them.
    for (Opener& o : watched) Forget(o);
  }

  const int wake_;
  std::mutex mu_;
  bool stop_ = false;
  std::vector<Opener> added_;
  std::thread thread_;
};

OpenerWatch& Watcher() {
  static OpenerWatch watch;
  return watch;
}

}  // namespace

bool DesktopOpenerAvailable() {
  const char* env = std::getenv("PATH");
  std::string_view dirs = env ? env : "";
  while (true) {
    std::size_t colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    // An empty entry is the working directory, as posix_spawnp takes it.
    std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + kOpener;
    if (IsExecutableFile(candidate)) return true;
    if (colon == std::string_view::npos) return false;
    dirs.remove_prefix(colon + 1);
  }
}

OpenResult OpenWithDesktop(const std::string& path, std::function<void()> failed) {
  OpenerWatch& watch = Watcher();
  if (!watch.Ready()) return OPEN_NO_OPENER;
  std::string program = kOpener;
  char* argv[] = {program.data(), const_cast<char*>(path.c_str()), nullptr};
  // The opener tells at length what it tried on the way (a dozen lines of
  // "x-www-browser: not found" where no program takes the file), and the
  // program it starts may talk as well: none of that is the program's own
  // output, and neither may wait for a line from the program's terminal.
  // How it ended is all that is told, by `failed`.
  posix_spawn_file_actions_t quiet;
  if (::posix_spawn_file_actions_init(&quiet) != 0) return OPEN_NO_OPENER;
  bool ready = true;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    ready = ready && ::posix_spawn_file_actions_addopen(&quiet, fd, "/dev/null",
                                                        fd == STDIN_FILENO ? O_RDONLY : O_WRONLY,
                                                        0) == 0;
  }
  pid_t pid = -1;
  bool started = ready && ::posix_spawnp(&pid, kOpener, &quiet, nullptr, argv, environ) == 0;
  ::posix_spawn_file_actions_destroy(&quiet);
  if (!started) return OPEN_NO_OPENER;
  watch.Watch(pid, std::move(failed));
  return OPEN_OK;
}

}  // namespace platform
