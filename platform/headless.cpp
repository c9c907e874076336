/*
 * Answers popups from queues that a test fills beforehand, and records each popup together with
 * the popup language at that moment. One mutex, mu_, guards the queues, the records, the observer
 * and the quit state. Run executes posted tasks in FIFO order on the calling thread until Quit. It
 * releases the lock while each task runs, so a task may Post, Quit or open a popup. The observer
 * is copied under the lock and called outside it, so it may itself call Popups or the Queue
 * methods.
 */
#include "platform/headless.h"

#include <filesystem>

#include "platform/encoding.h"
#include "platform/ui_model.h"

namespace platform::ui {

void HeadlessFrontEnd::QueueConfirm(int answer) {
  std::lock_guard lock(mu_);
  confirms_.push_back(answer);
}

void HeadlessFrontEnd::QueueFileSelect(int result, std::string path) {
  std::lock_guard lock(mu_);
  files_.emplace_back(result, std::move(path));
}

void HeadlessFrontEnd::QueueFilePath(std::string path) {
  std::lock_guard lock(mu_);
  // Result -1 tells FileSelectPopup to choose between an existing and a new file by checking the
  // path when the dialog is answered.
  files_.emplace_back(-1, std::move(path));
}

std::vector<PopupRecord> HeadlessFrontEnd::Popups() const {
  std::lock_guard lock(mu_);
  return popups_;
}

void HeadlessFrontEnd::ClearPopups() {
  std::lock_guard lock(mu_);
  popups_.clear();
}

void HeadlessFrontEnd::SetPopupObserver(std::function<void(const PopupRecord&)> observer) {
  std::lock_guard lock(mu_);
  observer_ = std::move(observer);
}

void HeadlessFrontEnd::Post(std::function<void()> task) {
  {
    std::lock_guard lock(mu_);
    tasks_.push_back(std::move(task));
  }
  cv_.notify_all();
}

bool HeadlessFrontEnd::quit_requested() const {
  std::lock_guard lock(mu_);
  return quit_;
}

bool HeadlessFrontEnd::Init(int, char*[]) { return true; }

int HeadlessFrontEnd::Run() {
  std::unique_lock lock(mu_);
  // Clears any earlier Quit, so each Run waits for a Quit issued after it starts.
  quit_ = false;
  while (!quit_) {
    cv_.wait(lock, [&] { return quit_ || !tasks_.empty(); });
    // Quit takes precedence over queued work: tasks still in tasks_ stay there for a later Run.
    if (quit_) break;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    // Unlocked while the task runs, because Post, Quit and the popups all take mu_.
    lock.unlock();
    task();
    lock.lock();
  }
  return quit_value_;
}

void HeadlessFrontEnd::Quit(int value) {
  {
    std::lock_guard lock(mu_);
    quit_ = true;
    quit_value_ = value;
  }
  cv_.notify_all();
}

// Appends the record before the observer sees it, so Popups() called from the observer already
// includes it; returns the record's answer.
int HeadlessFrontEnd::Record(PopupRecord record) {
  record.language = PopupLanguage();
  std::function<void(const PopupRecord&)> observer;
  {
    std::lock_guard lock(mu_);
    popups_.push_back(record);
    observer = observer_;
  }
  if (observer) observer(record);
  return record.answer;
}

int HeadlessFrontEnd::MessagePopup(std::string_view title, std::string_view text) {
  Record({PopupRecord::Message, std::string(title), std::string(text), 0, 0, {}});
  return 0;
}

int HeadlessFrontEnd::ConfirmPopup(std::string_view title, std::string_view text) {
  int answer = 0;
  {
    std::lock_guard lock(mu_);
    if (!confirms_.empty()) {
      answer = confirms_.front();
      confirms_.pop_front();
    }
  }
  return Record({PopupRecord::Confirm, std::string(title), std::string(text), answer, 0, {}});
}

int HeadlessFrontEnd::FileSelectPopup(std::string_view, std::string_view,
                                      std::string_view pattern, std::string_view title, int,
                                      std::string* path) {
  int result = VAL_NO_FILE_SELECTED;
  std::string chosen;
  {
    std::lock_guard lock(mu_);
    if (!files_.empty()) {
      result = files_.front().first;
      chosen = files_.front().second;
      files_.pop_front();
    }
  }
  // Any negative queued result, such as QueueFilePath's -1, is replaced by whether the chosen path
  // exists at this moment.
  if (result < 0) {
    // The program's paths are Windows-1252; the file system's names UTF-8.
    std::error_code ec;
    bool exists = std::filesystem::exists(text::Cp1252ToUtf8(chosen), ec);
    result = exists ? VAL_EXISTING_FILE_SELECTED : VAL_NEW_FILE_SELECTED;
  }
  // A cancelled dialog clears *path, but the record still keeps the queued path as its text.
  if (path) *path = result == VAL_NO_FILE_SELECTED ? std::string() : chosen;
  return Record({PopupRecord::FileSelect, std::string(title), chosen, result, 0,
                 std::string(pattern)});
}

}  // namespace platform::ui
