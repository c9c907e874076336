// Runs a scenario's steps against the program while its event loop runs on
// the main thread: the user's actions and the window's checks go to the main
// thread as posted tasks, popups are answered from the steps' script and
// checked in the order they were shown (from whatever thread), the frames on
// the line are read from the simulator's transcript, and the files the
// program writes are compared byte for byte.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "tests/scenario/script.h"
#include "tests/support/work_dir.h"

namespace scenario {

// The program's console output (its debug trace), taken from a pipe that
// stands in for stdout.
class ConsoleCapture {
 public:
  bool Start();
  std::string Take();  // what was written since the last Take

 private:
  void Drain();
  int read_fd_ = -1;
  std::string text_;
};

struct Setup {
  std::shared_ptr<platform::ui::HeadlessFrontEnd> front;
  const testsupport::WorkDir* work = nullptr;  // the program's working directory
  std::filesystem::path fixtures;              // where fixture files are found
  std::string transcript;                      // the simulator's, or empty
  std::string device;                          // the logger's device, for "occupy"
  ConsoleCapture* console = nullptr;           // nullptr: no console checks
  int com_port = 0;                            // > 0: MAINPANEL_COMPORT before the first step
  // How long a check waits for a popup or a frame that is still on its way
  // (from a timer thread, or not yet written down by the simulator).
  double arrival_wait = 5;
};

struct Outcome {
  bool passed = false;
  std::string message;  // on failure: "line N: why" or "the end: why"
};

class Runner {
 public:
  explicit Runner(Setup setup);
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // Runs the steps on the calling thread, up to the first that fails; then
  // fails on a popup or frame left unchecked and on an answer left unused.
  Outcome Run(const std::vector<Step>& steps);

  // Every step with its syntax, as --help shows them.
  static void PrintSteps(std::ostream& out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace scenario
