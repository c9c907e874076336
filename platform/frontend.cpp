/*
 * Holds one process-wide front end behind a mutex and forwards the plain UI calls to it. Each call
 * first takes its own copy of the shared pointer, so a concurrent InstallFrontEnd cannot destroy
 * the front end while the call is still using it. With no front end installed, the calls that
 * return an answer report UIE_NO_FRONT_END, and InitRunTimeEngine returns 0. The drawing, cursor
 * and quit calls do nothing and return 0. The popup language is an atomic and is read and written
 * without the mutex.
 */
#include "platform/frontend.h"

#include <atomic>
#include <mutex>

#include "platform/userint.h"

namespace platform::ui {
namespace {

std::mutex g_frontMutex;
std::shared_ptr<FrontEnd> g_front;
std::atomic<int> g_popupLanguage{0};

}  // namespace

void InstallFrontEnd(std::shared_ptr<FrontEnd> frontEnd) {
  std::lock_guard lock(g_frontMutex);
  g_front = std::move(frontEnd);
}

// Returns a copy taken under the lock; the copy keeps the front end alive for the caller even if
// another thread installs a replacement meanwhile.
std::shared_ptr<FrontEnd> CurrentFrontEnd() {
  std::lock_guard lock(g_frontMutex);
  return g_front;
}

void SetPopupLanguage(int language) { g_popupLanguage = language; }
int PopupLanguage() { return g_popupLanguage; }

}  // namespace platform::ui

using namespace platform::ui;  // NOLINT

// Returns 1 only when a front end is installed and its Init accepts the arguments, otherwise 0.
int InitRunTimeEngine(int argc, char* argv[]) {
  auto f = CurrentFrontEnd();
  if (!f) return 0;
  return f->Init(argc, argv) ? 1 : 0;
}

int MessagePopup(std::string_view title, std::string_view message) {
  auto f = CurrentFrontEnd();
  return f ? f->MessagePopup(title, message) : int(UIE_NO_FRONT_END);
}

int ConfirmPopup(std::string_view title, std::string_view message) {
  auto f = CurrentFrontEnd();
  return f ? f->ConfirmPopup(title, message) : int(UIE_NO_FRONT_END);
}

int FileSelectPopup(std::string_view defaultDirectory, std::string_view defaultFile,
                    std::string_view filePattern, std::string_view title, int buttonType,
                    std::string* path) {
  auto f = CurrentFrontEnd();
  if (!f) return UIE_NO_FRONT_END;
  return f->FileSelectPopup(defaultDirectory, defaultFile, filePattern, title, buttonType, path);
}

void StopPopupsOfOtherThreads() {
  if (auto f = CurrentFrontEnd()) f->StopPopupsOfOtherThreads();
}

int SetMouseCursor(int cursor) {
  if (auto f = CurrentFrontEnd()) f->SetMouseCursor(cursor);
  return 0;
}

int ProcessDrawEvents() {
  if (auto f = CurrentFrontEnd()) f->ProcessDrawEvents();
  return 0;
}

int ProcessSystemEvents() {
  if (auto f = CurrentFrontEnd()) f->ProcessSystemEvents();
  return 0;
}

int RunUserInterface() {
  auto f = CurrentFrontEnd();
  return f ? f->Run() : int(UIE_NO_FRONT_END);
}

int QuitUserInterface(int value) {
  if (auto f = CurrentFrontEnd()) f->Quit(value);
  return 0;
}
