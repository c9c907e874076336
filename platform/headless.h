// The front end for tests and the scenario runner: no window, popups answered
// from a script and recorded, the event loop driven by posted tasks.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/frontend.h"

namespace platform::ui {

struct PopupRecord {
  enum Kind { Message, Confirm, FileSelect } kind = Message;
  std::string title;  // Windows-1252, as the program passed it
  std::string text;   // file dialogs: the path given as the answer
  int answer = 0;
  int language = 0;  // the popup language at the time
  std::string pattern;  // file dialogs: the file pattern offered
};

class HeadlessFrontEnd : public FrontEnd {
 public:
  // Answers for the next confirm / file-select popups, in order. Without a
  // queued answer a question is answered "no" and a file dialog is cancelled.
  void QueueConfirm(int answer);
  void QueueFileSelect(int result, std::string path);
  // A file dialog answered with a path as a user picks it: like a real
  // dialog, it reports an existing or a new file by whether the file exists
  // when the dialog is answered, not when the answer was queued.
  void QueueFilePath(std::string path);
  std::vector<PopupRecord> Popups() const;
  void ClearPopups();
  // Called on the popup's thread while the popup is "open", before it returns.
  void SetPopupObserver(std::function<void(const PopupRecord&)> observer);

  // Queues a task for the event loop (any thread).
  void Post(std::function<void()> task);
  bool quit_requested() const;

  bool Init(int argc, char* argv[]) override;
  int Run() override;
  void Quit(int value) override;
  void ModelChanged() override {}
  int MessagePopup(std::string_view title, std::string_view text) override;
  int ConfirmPopup(std::string_view title, std::string_view text) override;
  int FileSelectPopup(std::string_view directory, std::string_view file,
                      std::string_view pattern, std::string_view title, int buttonType,
                      std::string* path) override;
  void ProcessDrawEvents() override {}
  void ProcessSystemEvents() override {}
  void SetMouseCursor(int cursor) override { cursor_ = cursor; }
  int cursor() const { return cursor_; }

 private:
  int Record(PopupRecord record);
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
  std::deque<int> confirms_;
  std::deque<std::pair<int, std::string>> files_;  // result -1: by the file's existence
  std::vector<PopupRecord> popups_;
  std::function<void(const PopupRecord&)> observer_;
  bool quit_ = false;
  int quit_value_ = 0;
  int cursor_ = 0;
};

}  // namespace platform::ui
