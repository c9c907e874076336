#include "platform/qt/qt_front_end.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QPointer>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/exit_signals.h"
#include "platform/frontend.h"
#include "platform/keep_alive.h"
#include "platform/qt/panel_view.h"
#include "platform/qt/popups.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/window_opener.h"
#include "platform/ui_dispatch.h"
#include "platform/ui_model.h"

namespace platform::qt {
namespace {

// One font for every text, at one pixel size, so that the resource file's
// pixel layout reads the same on every screen.
constexpr int kFontPixels = 12;
// How often what waits for the GUI thread to be back in its own event loop
// (a popup another thread asked for, a request to end) looks again; it looks
// only while something waits.
constexpr int kLookAgainMs = 20;

class QtFrontEnd;
// The front end that created the QApplication; it takes it down at exit if
// the event loop never ran.
QtFrontEnd* g_app_owner = nullptr;
// The front end whose GUI thread the keep-alive hook serves.
QtFrontEnd* g_keep_alive_owner = nullptr;

// What a person does, as opposed to what the window system does (expose,
// resize, activation, the desktop's liveness pings).
bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

// While a callback runs on the GUI thread, the user's input to the program's
// panels is dropped where Qt delivers it, so nothing clicked or typed during
// an operation runs inside it or after it. Popups (a message, a question, a
// file dialog) are no panels: they take input as usual. While one is open,
// Qt itself keeps input from the panels, and it delivers the popup's mouse
// events through the panel button whose click started the operation (that
// button's press still holds the mouse): so the gate stands aside.
class InputGate : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!IsUserInput(event->type()) || !ui::CallbackRunning()) return false;
    if (QWidget* modal = QApplication::activeModalWidget()) {
      if (!qobject_cast<PanelView*>(modal)) return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    if (event->type() == QEvent::Close) event->ignore();
    return qobject_cast<PanelView*>(widget->window()) != nullptr;
  }
};

bool DisplayAvailable(int argc, char* argv[]) {
  if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return true;
  if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    return true;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0) return true;
  }
  return false;
}

// Runs the front end's posted tasks, one per queued call, on its thread. The
// call is queued by the slot's name, so the queued item is made, handed
// over and freed inside Qt alone (see Post).
class TaskRunner : public QObject {
  Q_OBJECT
 public:
  explicit TaskRunner(std::function<void()> runOne) : run_one_(std::move(runOne)) {}
  Q_INVOKABLE void RunOne() { run_one_(); }

 private:
  std::function<void()> run_one_;
};

class QtFrontEnd final : public ui::FrontEnd, public ViewHost {
 public:
  ~QtFrontEnd() override {
    if (std::this_thread::get_id() == gui_thread_ && gui_) TearDown();
  }

  bool Init(int argc, char* argv[]) override {
    if (!QCoreApplication::instance()) {
      if (!DisplayAvailable(argc, argv)) {
        std::fprintf(stderr,
                     "ostrell-config: no display found; set DISPLAY, or QT_QPA_PLATFORM "
                     "(for example offscreen).\n");
        return false;
      }
      argc_ = argc;
      owned_app_ = std::make_unique<QApplication>(argc_, argv);
      g_app_owner = this;
      static bool registered = false;
      if (!registered) {
        registered = true;
        std::atexit([] {
          if (g_app_owner) g_app_owner->TearDown();
        });
      }
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(kFontPixels);
    QApplication::setFont(font);
    // Only the program ends the program (its Exit button).
    QApplication::setQuitOnLastWindowClosed(false);

    gui_thread_ = std::this_thread::get_id();
    tearing_down_ = false;
    if (!input_gate_) {
      input_gate_ = std::make_unique<InputGate>();
      QCoreApplication::instance()->installEventFilter(input_gate_.get());
    }
    // Waits inside a callback (pauses, serial reads) keep the window alive.
    g_keep_alive_owner = this;
    platform::SetKeepAliveHook([] {
      if (g_keep_alive_owner) g_keep_alive_owner->KeepAlive();
    });
    {
      std::lock_guard lock(ask_mutex_);
      gui_gone_ = false;
    }
    {
      std::lock_guard lock(post_mutex_);
      gui_ = std::make_unique<TaskRunner>([this] { RunOneTask(); });
    }
    // Changes made before the front end could take them.
    if (scheduled_) Post([this] { ApplyPending(); });
    return true;
  }

  int Run() override {
    if (!gui_) return UIE_NO_FRONT_END;
    {
      std::lock_guard lock(ask_mutex_);
      gui_gone_ = false;
    }
    // A Quit that came before the loop ran still ends it.
    Post([this] {
      if (quit_requested_) QCoreApplication::exit(quit_value_);
    });
    ApplyPending();
    int result = QApplication::exec();
    quit_requested_ = false;
    {
      std::lock_guard lock(ask_mutex_);
      gui_gone_ = true;
    }
    ask_cv_.notify_all();
    waiting_popups_.clear();
    if (owned_app_) TearDown();
    return result;
  }

  void Quit(int value) override {
    quit_value_ = value;
    quit_requested_ = true;
    if (OnGuiThread()) {
      QCoreApplication::exit(value);
    } else {
      // The event loops belong to the GUI thread; end them there.
      Post([value] { QCoreApplication::exit(value); });
    }
  }

  void ModelChanged() override {
    // Many changes, one pass: only the first change after a pass posts it.
    if (!scheduled_.exchange(true)) Post([this] { ApplyPending(); });
  }

  int MessagePopup(std::string_view title, std::string_view text) override {
    QString t = ToQt(title), m = ToQt(text);
    return Ask<int>(t, m, [this, t, m] { return ShowMessage(PopupParent(), t, m); }, 0);
  }

  int ConfirmPopup(std::string_view title, std::string_view text) override {
    QString t = ToQt(title), m = ToQt(text);
    return Ask<int>(t, m, [this, t, m] { return ShowConfirm(PopupParent(), t, m); }, 0);
  }

  int FileSelectPopup(std::string_view directory, std::string_view file,
                      std::string_view pattern, std::string_view title, int buttonType,
                      std::string* path) override {
    QString d = ToQt(directory), f = ToQt(file), p = ToQt(pattern), t = ToQt(title);
    using Answer = std::pair<int, std::string>;
    // Nothing to tell when no one is there to choose.
    Answer answer = Ask<Answer>(
        {}, {},
        [this, d, f, p, t, buttonType] {
          Answer a{VAL_NO_FILE_SELECTED, {}};
          a.first = ShowFileSelect(PopupParent(), d, f, p, t, buttonType, &a.second);
          return a;
        },
        Answer{VAL_NO_FILE_SELECTED, {}});
    if (path) *path = answer.second;
    return answer.first;
  }

  void ProcessDrawEvents() override {
    if (!OnGuiThread()) {
      ModelChanged();
      return;
    }
    ApplyPending();
    for (auto& [handle, window] : windows_) {
      if (window && window->isVisible()) window->repaint();
    }
  }

  void ProcessSystemEvents() override {
    if (!OnGuiThread()) return;
    KeepAlive();
  }

  void DropQueuedInput() override {
    // Only after an operation that waited (and kept the window alive): input
    // queued during a quick callback is ordinary typing ahead. Called while
    // the callback still counts as running, so the gate drops what arrived
    // after the last keep-alive pass.
    if (!OnGuiThread() || !kept_alive_) return;
    kept_alive_ = false;
    if (!tearing_down_) QCoreApplication::processEvents();
  }

  // Paints what changed and handles the window system's events; the user's
  // input meanwhile is dropped by the gate while a callback runs.
  void KeepAlive() {
    if (!OnGuiThread() || tearing_down_) return;
    kept_alive_ = true;
    ApplyPending();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    ApplyPending();
  }

  bool WatchExitRequests(int fd, std::function<void()> leave) override {
    if (!OnGuiThread()) return false;
    exit_notifier_.reset();
    leave_ = nullptr;
    leave_pending_ = false;
    if (fd < 0) return true;
    leave_ = std::move(leave);
    exit_notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(exit_notifier_.get(), &QSocketNotifier::activated, gui_.get(), [this, fd] {
      char bytes[64];
      while (::read(fd, bytes, sizeof bytes) > 0) {
      }
      leave_pending_ = true;
      CloseOpenPopups();
      AnswerWaitingPopups();
      WhenBackInTheLoop();
    });
    return true;
  }

  void StopPopupsOfOtherThreads() override {
    others_unanswered_ = true;
    if (OnGuiThread()) {
      AnswerWaitingPopups();
    } else {
      Post([this] { AnswerWaitingPopups(); });
    }
  }

  void SetMouseCursor(int cursor) override {
    bool wait = cursor != VAL_DEFAULT_CURSOR;
    if (OnGuiThread()) {
      ApplyCursor(wait);
    } else {
      Post([this, wait] { ApplyCursor(wait); });
    }
  }

  // ---- ViewHost ----
  PanelView* CreatePage(int pageHandle, QWidget* parent) override {
    auto* page = new PanelView(*this, pageHandle, parent);
    views_[pageHandle] = page;
    page->Build();
    return page;
  }

  bool UserInputLive() const override { return !applying_ && !tearing_down_; }

  void WindowCloseRequested(int handle) override {
    if (UserInputLive()) ui::UserClosePanel(handle);
  }

  void WindowResized(int handle, QSize size) override {
    if (!UserInputLive()) return;
    int width = 0, height = 0;
    if (GetPanelAttribute(handle, ATTR_WIDTH, &width) < 0) return;
    GetPanelAttribute(handle, ATTR_HEIGHT, &height);
    if (width != size.width() || height != size.height()) {
      ui::UserResizePanel(handle, size.width(), size.height());
    }
  }

  void TearDown() {
    tearing_down_ = true;
    if (g_keep_alive_owner == this) {
      g_keep_alive_owner = nullptr;
      platform::SetKeepAliveHook(nullptr);
    }
    if (input_gate_ && QCoreApplication::instance()) {
      QCoreApplication::instance()->removeEventFilter(input_gate_.get());
    }
    input_gate_.reset();
    exit_notifier_.reset();
    leave_ = nullptr;
    leave_pending_ = false;
    {
      std::lock_guard lock(ask_mutex_);
      gui_gone_ = true;
    }
    ask_cv_.notify_all();
    waiting_popups_.clear();
    if (wait_cursor_ && QCoreApplication::instance()) QApplication::restoreOverrideCursor();
    wait_cursor_ = false;
    views_.clear();
    for (auto& [handle, window] : windows_) delete window.data();
    windows_.clear();
    opener_ = WindowOpener();
    untold_sizes_.clear();
    std::unique_ptr<TaskRunner> gone;
    {
      std::lock_guard lock(post_mutex_);
      gone = std::move(gui_);
      tasks_.clear();
    }
    gone.reset();
    if (g_app_owner == this) g_app_owner = nullptr;
    owned_app_.reset();
  }

 private:
  // The thread is compared first: gui_ is the GUI thread's own to read.
  bool OnGuiThread() const { return std::this_thread::get_id() == gui_thread_ && gui_; }

  // Queues a task for the GUI thread; false when there is no GUI to run it.
  // The task waits in a queue of our own, under our own mutex, and Qt's event
  // queue carries only a wake-up, a call queued by name that Qt makes and
  // frees itself: so every hand-over of our data from the posting thread (a
  // timer's, a worker's) to the GUI thread is one that ThreadSanitizer sees,
  // although Debian's Qt is not built for it.
  bool Post(std::function<void()> task) {
    std::lock_guard lock(post_mutex_);
    if (!gui_) return false;
    tasks_.push_back(std::move(task));
    QMetaObject::invokeMethod(gui_.get(), "RunOne", Qt::QueuedConnection);
    return true;
  }

  // On the GUI thread, one task per wake-up, in the order they came.
  void RunOneTask() {
    std::function<void()> task;
    {
      std::lock_guard lock(post_mutex_);
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }

  // Shows a popup on the GUI thread and returns its answer, or `closed`, the
  // answer that closing it gives, when no one is there to answer. The GUI
  // thread's own popup (an operation's) shows at once. Another thread's
  // waits until the GUI thread is back in its own event loop, so that it
  // never opens inside an operation's keep-alive and holds the operation;
  // the thread waits for the answer, but never for a GUI whose event loop
  // has ended.
  template <typename R>
  R Ask(const QString& title, const QString& text, std::function<R()> show, R closed) {
    if (std::this_thread::get_id() == gui_thread_) {
      if (!gui_ || NoOneToAnswer(title, text, false)) return closed;
      return show();
    }
    if (NoOneToAnswer(title, text, true)) return closed;
    struct Request {
      R result;
      bool done = false;
      bool abandoned = false;
    };
    auto request = std::make_shared<Request>();
    request->result = closed;
    auto answer = [this, request, title, text, show, closed] {
      {
        std::lock_guard lock(ask_mutex_);
        if (request->abandoned) return;
      }
      R result = NoOneToAnswer(title, text, true) ? closed : show();
      {
        std::lock_guard lock(ask_mutex_);
        request->result = std::move(result);
        request->done = true;
      }
      ask_cv_.notify_all();
    };
    bool posted = Post([this, answer] {
      if (OthersUnanswered()) {
        answer();
        return;
      }
      waiting_popups_.push_back(answer);
      WhenBackInTheLoop();
    });
    if (!posted) return closed;
    std::unique_lock lock(ask_mutex_);
    ask_cv_.wait(lock, [&] { return request->done || gui_gone_; });
    if (!request->done) request->abandoned = true;
    return request->result;
  }

  // Once the program is asked to end, no one may be there to answer a popup
  // (the desktop is logging out); once Exit has begun, no one answers one of
  // another thread, which Exit may be waiting for. Its text goes to stderr
  // instead, and the caller gets the answer that closing the popup gives.
  bool OthersUnanswered() const { return platform::ExitSignalled() || others_unanswered_; }
  bool NoOneToAnswer(const QString& title, const QString& text, bool otherThread) const {
    if (!(otherThread ? OthersUnanswered() : platform::ExitSignalled())) return false;
    if (!title.isEmpty() || !text.isEmpty()) {
      std::fprintf(stderr, "ostrell-config: %s: %s\n", title.toUtf8().constData(),
                   text.toUtf8().constData());
    }
    return true;
  }

  // Answers the popups that other threads asked for and that still wait for
  // the event loop, now that no one answers them.
  void AnswerWaitingPopups() {
    while (!waiting_popups_.empty()) {
      std::function<void()> answer = std::move(waiting_popups_.front());
      waiting_popups_.pop_front();
      answer();
    }
  }

  // Popups open when the request came are closed as their Escape key
  // closes them: a question is answered no, a file dialog cancelled.
  static void CloseOpenPopups() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* popup = qobject_cast<QDialog*>(w); popup && popup->isVisible()) popup->reject();
    }
  }

  // The GUI thread is back at the top of its own event loop: no callback
  // runs there (an operation keeping the window alive, or Exit itself) and
  // no popup's own loop spins, whose caller, perhaps the read-out that Exit
  // waits for, is still waiting for the answer.
  static bool BackInTheLoop() {
    return !ui::CallbackRunning() && QThread::currentThread()->loopLevel() <= 1;
  }

  // Does what waits for that moment, from the event loop itself: the sizes
  // the front end gave windows, told to their panels; the popups that other
  // threads asked for, one after the other in the order asked; then the
  // program's leaving, if a request to end came.
  void WhenBackInTheLoop() {
    for (;;) {
      bool leave = leave_pending_ && leave_ && !quit_requested_;
      if (tearing_down_ || (untold_sizes_.empty() && waiting_popups_.empty() && !leave)) return;
      if (!BackInTheLoop()) break;
      if (!untold_sizes_.empty()) {
        TellSizes();
        continue;
      }
      if (!waiting_popups_.empty()) {
        std::function<void()> answer = std::move(waiting_popups_.front());
        waiting_popups_.pop_front();
        answer();
        continue;
      }
      leave_pending_ = false;
      std::function<void()> leaving = leave_;
      leaving();
      return;
    }
    if (looking_again_) return;
    looking_again_ = true;
    QTimer::singleShot(kLookAgainMs, gui_.get(), [this] {
      looking_again_ = false;
      WhenBackInTheLoop();
    });
  }

  QWidget* PopupParent() const {
    if (QWidget* w = QApplication::activeModalWidget()) return w;
    if (QWidget* w = QApplication::activeWindow()) return w;
    for (const auto& [handle, window] : windows_) {
      if (window && window->isVisible()) return window;
    }
    return nullptr;
  }

  void ApplyCursor(bool wait) {
    if (wait && !wait_cursor_) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (!wait && wait_cursor_) {
      QApplication::restoreOverrideCursor();
    }
    wait_cursor_ = wait;
  }

  // Takes the model's pending changes and updates the widgets they concern.
  void ApplyPending() {
    if (!gui_ || tearing_down_ || applying_) return;
    applying_ = true;
    // Cleared before taking, so a change made from now on posts a new pass.
    scheduled_ = false;
    ui::Changes changes = ui::TakeChanges();
    for (int handle : changes.panels) ApplyPanel(handle);
    for (const auto& [panel, control] : changes.controls) {
      auto it = views_.find(panel);
      if (it != views_.end() && it->second) it->second->RefreshControl(control);
    }
    applying_ = false;
    if (!untold_sizes_.empty()) WhenBackInTheLoop();
  }

  void ApplyPanel(int handle) {
    bool exists = false, topLevel = false, visible = false;
    std::string title;
    int width = 0, height = 0;
    int owner = 0;
    std::vector<std::string> clearOf;
    ui::WithModel([&](ui::Model& m) {
      ui::Panel* p = m.FindPanel(handle);
      if (!p) return;
      exists = true;
      topLevel = p->parent == 0;
      visible = p->visible;
      title = p->title;
      width = p->width;
      height = p->height;
      clearOf = p->clear_of;
      for (const auto& [other, panel] : m.panels) {
        if (!p->owner.empty() && panel.name == p->owner && panel.parent == 0) owner = other;
      }
    });
    auto it = windows_.find(handle);
    if (!exists) {
      if (it != windows_.end()) DropWindow(handle);
      views_.erase(handle);
      return;
    }
    if (!topLevel) return;  // a tab page: drawn inside its tab control
    if (it == windows_.end() || !it->second) {
      // Panels are built when first shown: hidden ones cost nothing at start-up.
      if (!visible) return;
      // An owner not built yet (never shown) owns nothing.
      auto ownerWindow = windows_.find(owner);
      auto* window = PanelView::NewWindow(
          *this, handle, ownerWindow != windows_.end() ? ownerWindow->second.data() : nullptr);
      views_[handle] = window;
      windows_[handle] = window;
      window->Build();
      it = windows_.find(handle);
    }
    PanelView* window = it->second;
    QString t = ToQt(title);
    if (window->windowTitle() != t) window->setWindowTitle(t);
    if (window->size() != QSize(width, height)) window->resize(width, height);
    if (visible && !window->isVisible()) {
      if (PanelView* main = MainWindowBeside(handle, owner)) {
        QSize size = opener_.Place(handle, *window, *main, ShownControls(VisibleWindows(), clearOf),
                                   QSize(width, height));
        if (size != QSize(width, height)) GiveSize(handle, size);
      }
      window->show();
      window->raise();
      window->activateWindow();
      opener_.Shown(handle, *window);
    } else if (!visible && window->isVisible()) {
      window->hide();
    }
  }

  // The window that another opens beside, while shown: its owner's, else
  // the program's main window, the first panel's (the lowest handle). The
  // main window itself opens where the window manager puts it.
  PanelView* MainWindowBeside(int handle, int owner) const {
    auto it = windows_.find(owner);
    if (it == windows_.end()) it = windows_.begin();
    if (it == windows_.end() || it->first == handle || !it->second) return nullptr;
    return it->second->isVisible() ? it->second.data() : nullptr;
  }

  std::vector<const QWidget*> VisibleWindows() const {
    std::vector<const QWidget*> shown;
    for (const auto& [handle, window] : windows_) {
      if (window && window->isVisible()) shown.push_back(window);
    }
    return shown;
  }

  // A size the front end chose for a window reaches its panel at once, so
  // that the next pass keeps it; the panel's callback hears of it as of a
  // user's resize (EVENT_PANEL_SIZING, for its controls to follow) once no
  // other callback runs.
  void GiveSize(int handle, QSize size) {
    ui::WithModel([&](ui::Model& m) {
      if (ui::Panel* p = m.FindPanel(handle)) {
        p->width = size.width();
        p->height = size.height();
      }
    });
    untold_sizes_.insert(handle);
  }

  void TellSizes() {
    std::set<int> handles;
    handles.swap(untold_sizes_);
    for (int handle : handles) {
      auto it = windows_.find(handle);
      if (it == windows_.end() || !it->second) continue;
      QSize size = it->second->size();
      ui::UserResizePanel(handle, size.width(), size.height());
    }
  }

  void DropWindow(int handle) {
    QPointer<PanelView> window = windows_[handle];
    windows_.erase(handle);
    opener_.Forget(handle);
    if (!window) return;
    for (auto it = views_.begin(); it != views_.end();) {
      bool inside = !it->second || it->second == window || window->isAncestorOf(it->second);
      it = inside ? views_.erase(it) : std::next(it);
    }
    window->hide();
    // Later: the window may be inside one of its own signals right now.
    window->deleteLater();
  }

  int argc_ = 0;
  std::unique_ptr<QApplication> owned_app_;
  std::unique_ptr<InputGate> input_gate_;
  // Lives on the GUI thread: posted calls run in its event loop.
  std::unique_ptr<TaskRunner> gui_;
  std::deque<std::function<void()>> tasks_;  // under post_mutex_
  std::thread::id gui_thread_;
  std::mutex post_mutex_;
  std::atomic<bool> scheduled_{false};
  std::atomic<bool> quit_requested_{false};
  std::atomic<int> quit_value_{0};

  // GUI thread only.
  std::map<int, QPointer<PanelView>> windows_;  // top-level panels
  std::map<int, QPointer<PanelView>> views_;    // every panel shown, tab pages included
  WindowOpener opener_;
  // Panels whose windows the front end sized, not yet told (see GiveSize).
  std::set<int> untold_sizes_;
  bool applying_ = false;
  bool tearing_down_ = false;
  bool wait_cursor_ = false;
  bool kept_alive_ = false;
  std::unique_ptr<QSocketNotifier> exit_notifier_;
  std::function<void()> leave_;
  bool leave_pending_ = false;
  // Other threads' popups, each waiting for the GUI thread to be back in its
  // own event loop to show and answer it.
  std::deque<std::function<void()>> waiting_popups_;
  bool looking_again_ = false;
  // Once Exit has begun (any thread reads it).
  std::atomic<bool> others_unanswered_{false};

  std::mutex ask_mutex_;
  std::condition_variable ask_cv_;
  bool gui_gone_ = false;
};

}  // namespace

void InstallQtFrontEnd() { ui::InstallFrontEnd(std::make_shared<QtFrontEnd>()); }

}  // namespace platform::qt

#include "qt_front_end.moc"
