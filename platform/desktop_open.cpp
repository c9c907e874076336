#include "platform/desktop_open.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "platform/keep_alive.h"

extern char** environ;

namespace platform {

namespace {

constexpr const char* kOpener = "xdg-open";
// Most openers hand the document over within milliseconds.
constexpr double kPollSeconds = 0.002;

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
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

OpenResult OpenWithDesktop(const std::string& path) {
  std::string program = kOpener;
  char* argv[] = {program.data(), const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = -1;
  if (::posix_spawnp(&pid, kOpener, nullptr, nullptr, argv, environ) != 0) return OPEN_NO_OPENER;

  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::duration<double>(kOpenerJudgeSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? OPEN_OK : OPEN_NOT_OPENED;
    }
    if (r < 0) return OPEN_OK;  // reaped elsewhere: nothing more to learn
    WaitKeepingAlive(kPollSeconds);
  }
  // Still running: it holds the program it started. Reap it when it ends.
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return OPEN_OK;
}

}  // namespace platform
