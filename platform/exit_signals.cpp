#include "platform/exit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iterator>

#include "platform/frontend.h"

namespace platform {
namespace {

constexpr int kExitSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The handler's whole state: the signal that asked first (0 while none has),
// and the pipe, made once and never closed, since a handler may still be
// writing into it on another thread when a catcher goes.
static_assert(std::atomic<int>::is_always_lock_free, "the handler may use only lock-free atomics");
std::atomic<int> g_first{0};
int g_pipe[2] = {-1, -1};

struct sigaction g_previous[std::size(kExitSignals)];
bool g_installed[std::size(kExitSignals)] = {};

void OnExitSignal(int signo) {
  int savedErrno = errno;
  int none = 0;
  if (g_first.compare_exchange_strong(none, signo)) {
    char byte = 1;
    // The pipe does not block: were it full, a byte is waiting there already.
    [[maybe_unused]] ssize_t written = ::write(g_pipe[1], &byte, 1);
  } else if (signo == SIGINT) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signo, &byDefault, nullptr);
    // Blocked until this handler returns, then it ends the process with the
    // status that the signal itself gives, for the shell or session to see.
    ::raise(signo);
  }
  // A repeated SIGTERM or SIGHUP is the same request again: a closing
  // terminal sends its hang-up twice, to the job and through the shell.
  errno = savedErrno;
}

void DrainPipe() {
  char bytes[64];
  while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

}  // namespace

ExitSignalCatcher::ExitSignalCatcher(std::function<void()> leave) {
  static const bool pipeMade = ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0;
  if (!pipeMade) return;
  // A request from an earlier catcher in this process is not this one's.
  DrainPipe();
  g_first = 0;

  std::shared_ptr<ui::FrontEnd> front = ui::CurrentFrontEnd();
  if (!front || !front->WatchExitRequests(g_pipe[0], std::move(leave))) return;
  front_ = std::move(front);

  struct sigaction catching {};
  catching.sa_handler = OnExitSignal;
  sigemptyset(&catching.sa_mask);
  for (int signo : kExitSignals) sigaddset(&catching.sa_mask, signo);
  // Interrupted calls on other threads carry on where the system can restart them.
  catching.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kExitSignals); ++i) {
    g_installed[i] = false;
    if (::sigaction(kExitSignals[i], nullptr, &g_previous[i]) != 0) continue;
    if (g_previous[i].sa_handler == SIG_IGN) continue;
    g_installed[i] = ::sigaction(kExitSignals[i], &catching, nullptr) == 0;
  }
}

ExitSignalCatcher::~ExitSignalCatcher() {
  if (!front_) return;
  for (std::size_t i = 0; i < std::size(kExitSignals); ++i) {
    if (g_installed[i]) ::sigaction(kExitSignals[i], &g_previous[i], nullptr);
    g_installed[i] = false;
  }
  front_->WatchExitRequests(-1, nullptr);
}

bool ExitSignalled() { return g_first.load() != 0; }

}  // namespace platform
