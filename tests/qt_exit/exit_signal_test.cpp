// The desktop's request to end (SIGTERM at logout, SIGHUP, SIGINT) leaves the
// program as Exit does. The program runs as a process of its own
// (ostrell-scripted-program) against the simulated logger of this test, and
// gets its signals from outside, as from a session that ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/state.h"
#include "core/texts.h"
#include "platform/encoding.h"
#include "tests/sim/logger_sim.h"
#include "tests/support/work_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPort = 7;
constexpr int kChunks = 20;
constexpr double kExitSeconds = 30.0;

// The scripted program in the current working directory, its stdout read by
// line and its stderr kept in a file there.
class Program {
 public:
  // `ignored`: a signal the program inherits ignored, as from nohup.
  explicit Program(const std::string& script, int ignored = 0) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "program.err",
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The program starts as the desktop starts it: with the signals' default
    // actions, whatever this test process inherited.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int s : {SIGTERM, SIGHUP, SIGINT}) {
      if (s != ignored) sigaddset(&defaults, s);
    }
    // A child inherits an ignored signal; this process ignores it just
    // while the child is made.
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    if (ignored) ::sigaction(ignored, &ignore, &before);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::string port = std::to_string(kPort);
    char* argv[] = {const_cast<char*>(OSTRELL_SCRIPTED_PROGRAM), const_cast<char*>(script.c_str()),
                    port.data(), nullptr};
    if (posix_spawn(&pid_, OSTRELL_SCRIPTED_PROGRAM, &files, &attr, argv, environ) != 0) pid_ = -1;
    if (ignored) ::sigaction(ignored, &before, nullptr);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    ::close(out[1]);
    out_ = out[0];
  }
  ~Program() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() const { return pid_ > 0; }
  // Only to the program itself: pid -1 would reach every process there is.
  void Signal(int signo) const {
    if (pid_ > 0) ::kill(pid_, signo);
  }

  // Reads lines until this one comes; false when the time is up or stdout ends.
  bool WaitForLine(const std::string& wanted, double seconds = kExitSeconds) {
    auto deadline = Deadline(seconds);
    for (;;) {
      std::size_t nl;
      while ((nl = pending_.find('\n')) != std::string::npos) {
        std::string line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        lines_.push_back(line);
        if (line == wanted) return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[512];
      ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) return false;
      pending_.append(buf, static_cast<std::size_t>(n));
    }
  }

  // The wait status once the program has ended; nothing when it is still
  // running after `seconds` (it is killed then).
  std::optional<int> WaitForEnd(double seconds = kExitSeconds) {
    auto deadline = Deadline(seconds);
    for (;;) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      if (Clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Everything it said, for a failure's message.
  std::string Said() {
    std::string all;
    for (const auto& l : lines_) all += l + "\n";
    return all + pending_;
  }

 private:
  static Clock::time_point Deadline(double seconds) {
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  }
  pid_t pid_ = -1;
  int out_ = -1;
  std::string pending_;
  std::vector<std::string> lines_;
};

::testing::AssertionResult EndedNormally(const std::optional<int>& status) {
  if (!status) return ::testing::AssertionFailure() << "still running";
  if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return ::testing::AssertionSuccess();
  if (WIFSIGNALED(*status)) {
    return ::testing::AssertionFailure() << "ended by signal " << WTERMSIG(*status);
  }
  return ::testing::AssertionFailure() << "exit status " << WEXITSTATUS(*status);
}

std::string StateFile(const testsupport::WorkDir& dir) {
  return fs::exists(dir.path() / kPanelStateFile) ? dir.Read(kPanelStateFile) : std::string();
}

const std::string kPortSaved = "\nMAINPANEL_COMPORT=" + std::to_string(kPort) + "\n";

// A logger with a full memory of kChunks read-out chunks on COM kPort.
struct Logger {
  explicit Logger(const testsupport::WorkDir& dir, const char* fault) {
    sim.Set("flash_used", std::to_string(kChunks * 65535));
    std::string error;
    if (fault) {
      EXPECT_TRUE(sim.AddFault(fault, &error)) << error;
    }
    dir.Map(kPort, sim.device());
    sim.Start();
  }
  std::vector<std::string> Requests() {
    sim.Sync();
    return sim.TranscriptTexts();
  }
  sim::LoggerSim sim;
};

class ReadOutSignal : public ::testing::TestWithParam<int> {};

TEST_P(ReadOutSignal, StopsTheReadOutSwitchesBackAndKeepsTheState) {
  testsupport::WorkDir dir;
  // Slow chunks, so that the read-out is still running when the signal comes.
  Logger logger(dir, "delay:0.3@ReadFlash!");
  ASSERT_TRUE(logger.sim.ok());
  Program program("readout");
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.WaitForLine("reading")) << program.Said();

  program.Signal(GetParam());
  auto status = program.WaitForEnd();
  EXPECT_TRUE(EndedNormally(status)) << program.Said() << dir.Read("program.err");

  std::vector<sim::Frame> frames = logger.sim.Transcript();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back().text, "SetBaudrate!9600");
  EXPECT_EQ(logger.sim.LoggerBaud(), 9600);
  auto chunks = std::count_if(frames.begin(), frames.end(),
                              [](const sim::Frame& f) { return f.text.starts_with("ReadFlash!"); });
  EXPECT_LT(chunks, kChunks) << "the read-out ran to its end instead of stopping";
  for (const auto& f : frames) EXPECT_TRUE(f.baud_ok) << f.text;
  EXPECT_NE(StateFile(dir).find(kPortSaved), std::string::npos) << StateFile(dir);
}

INSTANTIATE_TEST_SUITE_P(Signals, ReadOutSignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

// A signal that comes while the program leaves. A repeated SIGTERM or SIGHUP
// is the same request (a closing terminal sends its hang-up twice, about a
// millisecond apart): the exit runs to its end. Ctrl+C pressed again ends
// the program at once.
struct SecondSignal {
  const char* name;
  int first, second;
  bool backToBack;  // else the second comes once the exit waits for the read-out
  bool forces;
};

void PrintTo(const SecondSignal& c, std::ostream* os) { *os << c.name; }

class ExitSignalAgain : public ::testing::TestWithParam<SecondSignal> {};

TEST_P(ExitSignalAgain, RepeatsTheRequestOrForcesTheEnd) {
  const SecondSignal& c = GetParam();
  testsupport::WorkDir dir;
  // The second chunk keeps the exit waiting for the read-out.
  Logger logger(dir, "delay:1.5@ReadFlash!#2");
  ASSERT_TRUE(logger.sim.ok());
  Program program("readout");
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.WaitForLine("reading")) << program.Said();

  program.Signal(c.first);
  if (c.backToBack) {
    // Apart enough that the kernel delivers both, instead of merging the
    // second into the first while that one is still pending.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } else {
    ASSERT_TRUE(program.WaitForLine("leaving")) << program.Said();
  }
  program.Signal(c.second);
  auto status = program.WaitForEnd();
  ASSERT_TRUE(status);
  auto requests = logger.Requests();
  bool switchedBack = std::find(requests.begin(), requests.end(), "SetBaudrate!9600") != requests.end();
  if (c.forces) {
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.second) << *status;
    // Ended where it stood: the exit's own steps never came.
    EXPECT_FALSE(switchedBack);
    EXPECT_FALSE(fs::exists(dir.path() / kPanelStateFile));
    return;
  }
  EXPECT_TRUE(EndedNormally(status)) << program.Said() << dir.Read("program.err");
  EXPECT_TRUE(switchedBack);
  EXPECT_EQ(logger.sim.LoggerBaud(), 9600);
  EXPECT_NE(StateFile(dir).find(kPortSaved), std::string::npos) << StateFile(dir);
  // Saved whole: no temporary file of the save is left behind.
  for (const auto& e : fs::directory_iterator(dir.path())) {
    EXPECT_FALSE(e.path().extension() == ".tmp") << e.path();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ExitSignalAgain,
    ::testing::Values(
        SecondSignal{"HangUpTwiceFromAClosingTerminal", SIGHUP, SIGHUP, true, false},
        SecondSignal{"TermAgainWhileLeaving", SIGTERM, SIGTERM, false, false},
        SecondSignal{"HangUpWhileLeavingOnCtrlC", SIGINT, SIGHUP, false, false},
        SecondSignal{"CtrlCAgainWhileLeaving", SIGINT, SIGINT, false, true},
        SecondSignal{"CtrlCWhileLeavingOnTerm", SIGTERM, SIGINT, false, true}),
    [](const ::testing::TestParamInfo<SecondSignal>& info) { return std::string(info.param.name); });

TEST(ExitSignal, DuringAnOperationOnTheWindowsThreadLeavesAfterIt) {
  testsupport::WorkDir dir;
  Logger logger(dir, "delay:1.0@GetBatVoltage!");
  ASSERT_TRUE(logger.sim.ok());
  Program program("operation");
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.WaitForLine("busy")) << program.Said();

  program.Signal(SIGTERM);
  // The operation ends as it would have; only then is the state saved.
  EXPECT_TRUE(program.WaitForLine("ended state-file=0")) << program.Said();
  EXPECT_TRUE(EndedNormally(program.WaitForEnd())) << program.Said();
  EXPECT_EQ(logger.Requests(), std::vector<std::string>{"GetBatVoltage!"});
  EXPECT_NE(StateFile(dir).find(kPortSaved), std::string::npos) << StateFile(dir);
}

TEST(ExitSignal, AnOpenQuestionIsAnsweredNoAndTheProgramLeaves) {
  testsupport::WorkDir dir;
  Logger logger(dir, nullptr);
  ASSERT_TRUE(logger.sim.ok());
  Program program("question");
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.WaitForLine("asking")) << program.Said();

  program.Signal(SIGTERM);
  EXPECT_TRUE(program.WaitForLine("ended")) << program.Said();
  EXPECT_TRUE(EndedNormally(program.WaitForEnd())) << program.Said();
  // Not erased.
  EXPECT_TRUE(logger.Requests().empty());
  EXPECT_NE(StateFile(dir).find(kPortSaved), std::string::npos) << StateFile(dir);
}

TEST(ExitSignal, APopupOfTheReadOutsThreadIsClosedAndTheProgramLeaves) {
  testsupport::WorkDir dir;
  // No answer to the read-out's first request: its thread tells so in a popup.
  Logger logger(dir, "silence@GetLoggerType!");
  ASSERT_TRUE(logger.sim.ok());
  Program program("readout");
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.WaitForLine("told")) << program.Said();

  program.Signal(SIGTERM);
  // Well before Exit would give up waiting for a read-out (30 s) that waits
  // for the popup's answer.
  EXPECT_TRUE(EndedNormally(program.WaitForEnd(10.0))) << program.Said();
  EXPECT_NE(StateFile(dir).find(kPortSaved), std::string::npos) << StateFile(dir);
}

TEST(ExitSignal, ASignalIgnoredAtTheStartStaysIgnored) {
  testsupport::WorkDir dir;
  Program program("idle", SIGHUP);
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.WaitForLine("idle")) << program.Said();

  program.Signal(SIGHUP);
  // Were the hang-up taken as a request, this would be the second one.
  program.Signal(SIGTERM);
  EXPECT_TRUE(EndedNormally(program.WaitForEnd())) << program.Said();
  EXPECT_NE(StateFile(dir).find("\nMAINPANEL_COMPORT=1\n"), std::string::npos) << StateFile(dir);
}

TEST(ExitSignal, AStateFileThatCannotBeSavedIsToldOnStderrWithoutWaiting) {
  testsupport::WorkDir dir;
  // A folder in the state file's place: the save fails.
  fs::create_directory(dir.path() / kPanelStateFile);
  Program program("idle");
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.WaitForLine("idle")) << program.Said();

  program.Signal(SIGTERM);
  EXPECT_TRUE(EndedNormally(program.WaitForEnd())) << program.Said();
  std::string told = platform::text::Cp1252ToUtf8(texts::panel_state_not_saved.german);
  told.replace(told.find("%s"), 2, kPanelStateFile);
  EXPECT_NE(dir.Read("program.err").find(told), std::string::npos) << dir.Read("program.err");
}

}  // namespace
