// Helpers for driving the real Qt widgets in tests: find them by the
// control's name, pump the event loop until something holds, and run a
// script of steps inside a running event loop.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qttest {

// A visible window whose panel has this name.
inline QWidget* Window(const QString& name) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == name && w->isVisible()) return w;
  }
  return nullptr;
}

// A widget of the given control name in any window.
template <typename T>
T* Find(const QString& name) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* found = w->findChild<T*>(name)) return found;
  }
  return nullptr;
}

// Types text as key presses, one character at a time, characters outside
// ASCII included (QTest::keyClicks takes ASCII only).
inline void Type(QWidget* widget, const QString& text) {
  for (QChar c : text) {
    QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

// Pumps events until ready() holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& ready, int milliseconds = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!ready()) {
    if (clock.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Runs handler once on the first modal dialog that opens. A timer looks for
// it, so the handler also runs while the dialog spins its own event loop.
class OnModal {
 public:
  explicit OnModal(std::function<void(QWidget*)> handler) : handler_(std::move(handler)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        timer_.stop();
        handler_(w);
      }
    });
    timer_.start(10);
  }

 private:
  std::function<void(QWidget*)> handler_;
  QTimer timer_;
};

// Steps run one after the other from a timer inside the event loop that the
// program runs; each waits until its condition holds. When a step does not
// get ready in time the test fails and onTimeout ends the program.
class Script {
 public:
  struct Step {
    std::string name;
    std::function<bool()> ready;
    std::function<void()> action;
  };
  void Add(std::string name, std::function<bool()> ready, std::function<void()> action) {
    steps_.push_back({std::move(name), std::move(ready), std::move(action)});
  }
  void Start(std::function<void()> onTimeout, int millisecondsPerStep = 10000) {
    on_timeout_ = std::move(onTimeout);
    per_step_ = millisecondsPerStep;
    clock_.start();
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
  }
  bool finished() const { return next_ == steps_.size(); }

 private:
  void Tick() {
    if (finished()) {
      timer_.stop();
      return;
    }
    Step& step = steps_[next_];
    if (step.ready()) {
      ++next_;
      clock_.restart();
      step.action();
    } else if (clock_.elapsed() > per_step_) {
      timer_.stop();
      ADD_FAILURE() << "step \"" << step.name << "\" never got ready";
      on_timeout_();
    }
  }
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  QTimer timer_;
  QElapsedTimer clock_;
  int per_step_ = 10000;
  std::function<void()> on_timeout_;
};

}  // namespace qttest
