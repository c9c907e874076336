// The desktop asks a program to end with a signal: SIGTERM at logout or
// shutdown, SIGHUP when its terminal goes, SIGINT for Ctrl+C. Left to their
// default action they end the process where it stands, whatever it was
// doing with the logger; caught here, they make the program leave the way
// its own Exit does.
//
// The handler does only what a signal handler may: it notes the signal and
// writes a byte into a pipe that the front end watches from its event loop.
// The front end then runs the program's `leave` on its GUI thread, once no
// callback runs there and no popup waits for its answer: an operation on the
// GUI thread ends first, and so does a popup, which the front end closes as
// its Escape key would, since a desktop that is ending has no one to answer
// it. From the first signal on, popups are not shown but written to stderr.
//
// Once the program is leaving, SIGTERM and SIGHUP change nothing: they are
// the same request again (a terminal that closes sends its hang-up twice, to
// the job and through its shell; a session manager repeats its SIGTERM), and
// whoever means "now" sends SIGKILL. A SIGINT then, Ctrl+C pressed while the
// program leaves, ends the process at once, as an uncaught one would: the
// person at the terminal no longer wants to wait for the exit.
//
// A signal that was ignored when the catcher was made (a program started
// with nohup, or in the background of a script) stays ignored. Only a front
// end that can watch the pipe catches anything (the Qt window does, the
// headless front end does not); otherwise the signals keep their default.
//
// Threads: make and drop the catcher on the GUI thread, after
// InitRunTimeEngine, one at a time; ExitSignalled() is safe anywhere.
#pragma once

#include <functional>
#include <memory>

namespace platform {

namespace ui {
class FrontEnd;
}

class ExitSignalCatcher {
 public:
  // Catches the signals until the catcher goes; the dispositions it found
  // come back then.
  explicit ExitSignalCatcher(std::function<void()> leave);
  ~ExitSignalCatcher();
  ExitSignalCatcher(const ExitSignalCatcher&) = delete;
  ExitSignalCatcher& operator=(const ExitSignalCatcher&) = delete;

  // False when the current front end cannot watch for the signals.
  bool catching() const { return front_ != nullptr; }

 private:
  std::shared_ptr<ui::FrontEnd> front_;
};

// True once a caught signal has asked the program to end.
bool ExitSignalled();

}  // namespace platform
