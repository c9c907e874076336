#include "platform/qt/window_opener.h"

#include <QScreen>
#include <QTimer>

#include "platform/qt/control_view.h"
#include "platform/qt/opening_frame.h"

namespace platform::qt {
namespace {

// A window manager places a window, and may move it again (to fit its own
// frame around it), within moments of the window being shown; a move after
// that is the user's.
constexpr int kSettleMs = 500;

QMargins FrameMargins(const QWidget& window) {
  QRect frame = window.frameGeometry(), inner = window.geometry();
  return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
          frame.bottom() - inner.bottom()};
}

// The part of `widget` that its window shows, in the screen's coordinates.
QRect ShownPart(const QWidget& widget) {
  if (!widget.isVisible()) return {};
  QRect part = widget.rect();
  const QWidget* w = &widget;
  while (!w->isWindow()) {
    part.translate(w->pos());
    w = w->parentWidget();
    part &= w->rect();
  }
  return part.isEmpty() ? QRect() : part.translated(w->mapToGlobal(QPoint(0, 0)));
}

}  // namespace

QRect ShownControls(const std::vector<const QWidget*>& windows,
                    const std::vector<std::string>& names) {
  QRect shown;
  for (const QWidget* window : windows) {
    for (const std::string& name : names) {
      for (const QString& widget : {QString::fromStdString(name), CaptionName(name)}) {
        if (auto* w = window->findChild<const QWidget*>(widget)) shown |= ShownPart(*w);
      }
    }
  }
  return shown;
}

QSize WindowOpener::Place(int handle, QWidget& window, const QWidget& main, const QRect& keep,
                          QSize size) {
  Memory& m = (*memory_)[handle];
  if (m.settled && window.geometry().topLeft() != *m.settled) m.moved_by_user = true;
  if (m.moved_by_user) return size;
  // A window given less room than its panel asked for asks for the whole
  // size again, unless its size was changed since.
  QSize wanted = size == m.given ? m.wanted : size;
  // A frame that the window manager has not drawn yet is taken to be the
  // main window's.
  QMargins frame = m.frame.value_or(FrameMargins(main));
  const QScreen* screen = main.screen();
  if (!screen) return size;
  QRect area = screen->availableGeometry();
  QRect opening = OpeningFrame(area, main.frameGeometry(), keep, wanted.grownBy(frame));
  QSize given = opening.size().shrunkBy(frame).expandedTo({1, 1});
  // Placed by its inside, not by its frame: once a window has been hidden, Qt
  // takes its frame to be none, and would put the inside where the frame
  // should go.
  window.setGeometry(QRect(opening.topLeft() + QPoint(frame.left(), frame.top()), given));
  m.wanted = wanted;
  m.given = given;
  m.settled.reset();
  return given;
}

void WindowOpener::Shown(int handle, QWidget& window) {
  if ((*memory_)[handle].moved_by_user) return;
  QTimer::singleShot(kSettleMs, &window, [memory = memory_, handle, w = &window] {
    auto it = memory->find(handle);
    if (!w->isVisible() || it == memory->end()) return;
    it->second.settled = w->geometry().topLeft();
    it->second.frame = FrameMargins(*w);
  });
}

void WindowOpener::Forget(int handle) { memory_->erase(handle); }

}  // namespace platform::qt
