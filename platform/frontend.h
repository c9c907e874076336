// A front end renders the model and answers what only a person can: popups.
// Two exist: the Qt window for people and the headless one for tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform::ui {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Called by InitRunTimeEngine; false ends start-up.
  virtual bool Init(int argc, char* argv[]) = 0;
  // Runs the event loop on the calling (main) thread until Quit.
  virtual int Run() = 0;
  virtual void Quit(int value) = 0;
  // The model changed; called from any thread, with or without the model's
  // lock held, so it must only schedule work and never wait.
  virtual void ModelChanged() = 0;
  // Popups may be called from any thread; a front end shows them on its GUI
  // thread and makes a calling worker thread wait for the answer. Another
  // thread's popup shows only once the GUI thread is back in its own event
  // loop, never inside a callback that keeps the window alive.
  virtual int MessagePopup(std::string_view title, std::string_view text) = 0;
  virtual int ConfirmPopup(std::string_view title, std::string_view text) = 0;
  virtual int FileSelectPopup(std::string_view directory, std::string_view file,
                              std::string_view pattern, std::string_view title,
                              int buttonType, std::string* path) = 0;
  // Drawing and event pumping; any thread, never waiting for the GUI thread.
  virtual void ProcessDrawEvents() = 0;
  virtual void ProcessSystemEvents() = 0;
  virtual void SetMouseCursor(int cursor) = 0;
  // Called on the dispatching thread as a user's action ends, while its
  // callbacks still count as running: input that arrived during them and is
  // still queued is to be dropped, not run afterwards.
  virtual void DropQueuedInput() {}
  // The program is asked to end (platform/exit_signals.h): `fd` becomes
  // readable then. The front end reads it empty and calls `leave` once on
  // the GUI thread, from its own event loop, after the callback running
  // there has ended and with no popup open. fd -1 ends the watch. GUI
  // thread; false when this front end cannot watch.
  virtual bool WatchExitRequests(int /*fd*/, std::function<void()> /*leave*/) { return false; }
  // See StopPopupsOfOtherThreads (userint.h). Any thread.
  virtual void StopPopupsOfOtherThreads() {}
};

// Installs the front end that InitRunTimeEngine starts; replaces any earlier one.
// Any thread.
void InstallFrontEnd(std::shared_ptr<FrontEnd> frontEnd);
std::shared_ptr<FrontEnd> CurrentFrontEnd();

// The language the popups' own buttons speak (0 German, 1 English). Any thread.
void SetPopupLanguage(int language);
int PopupLanguage();

}  // namespace platform::ui
