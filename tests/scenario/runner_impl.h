// The runner's inside, shared by its two halves: runner.cpp reads the steps
// and acts (set-up, the user, answers, waiting), checks.cpp checks what the
// program put out (the window, popups, frames, console, files).
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/scenario/runner.h"
#include "tests/scenario/window.h"
#include "tests/sim/logger_sim.h"

namespace scenario {

namespace fs = std::filesystem;

// Waits look again this often, until their deadline.
inline constexpr auto kPollInterval = std::chrono::milliseconds(20);
inline std::chrono::steady_clock::time_point Deadline(double seconds) {
  return std::chrono::steady_clock::now() +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
             std::chrono::duration<double>(seconds));
}

// A file's bytes; *ok false when it cannot be read.
std::string ReadBytes(const fs::path& file, bool* ok);
// A file's permission bits written as octal ("0600"), or -1.
int Mode(const std::string& octal);

struct Runner::Impl {
  explicit Impl(Setup s) : setup(std::move(s)) {}
  ~Impl() {
    if (occupied_fd >= 0) ::close(occupied_fd);
  }

  struct StepDef {
    const char* group;
    const char* key;  // the first word; for "expect" the first two
    const char* syntax;
    const char* help;
    void (Impl::*run)(const Words&);
  };
  static const std::vector<StepDef>& Steps();

  Setup setup;
  int occupied_fd = -1;
  std::size_t popup_index = 0;
  std::size_t frame_index = 0;
  std::vector<sim::Frame> last_frames;
  int confirms_given = 0;
  int files_given = 0;

  // Runs f on the program's main thread, as the event loop runs a click.
  void OnMain(std::function<void()> f);
  void Execute(const Words& w);
  // Fails unless the step has one of the given word counts.
  void Need(const Words& w, std::initializer_list<std::size_t> counts);
  // A file of the working directory (or an absolute one), named in the
  // program's Windows-1252.
  fs::path Local(const std::string& name) const;
  fs::path Fixture(const std::string& name) const;
  // A file's content given as a text or as "fixture <file>".
  std::string Content(const Words& w, std::size_t at) const;

  // ---- acting (runner.cpp) ----
  void Map(const Words& w);
  void Occupy(const Words& w);
  void Put(const Words& w);
  void MakeLink(const Words& w);
  void SetMode(const Words& w);
  void PcClock(const Words& w);
  Point TableCell(const Control& table, const Words& w);
  void Set(const Words& w);
  void Press(const Words& w);
  void Confirm(const Words& w);
  void File(const Words& w);
  void Wait(const Words& w);

  // ---- checking (checks.cpp) ----
  void ExpectWindow(const WindowCheck& check, const Words& args);
  // The next popup, once it has been shown: a popup from a timer thread may
  // come a little after the step that caused it.
  platform::ui::PopupRecord NextPopup();
  void ExpectPopup(const Words& w);
  void ExpectNoPopup(const Words& w);
  std::vector<sim::Frame> ReadTranscript();
  void ExpectFrames(const Words& w);
  void ExpectBaud(const Words& w);
  void ExpectConsole(const Words& w);
  void ExpectFile(const Words& w);
  void ExpectNoFile(const Words& w);
  void ExpectLink(const Words& w);
  void ExpectMode(const Words& w);
  // What a scenario must not leave behind at its end.
  void CheckTheEnd();
};

}  // namespace scenario
