// Where the program's windows of their own open: on the main window's
// screen, beside the main window, clear of the controls their panels name
// (the geometry is OpeningFrame's, opening_frame.h). GUI thread only.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::qt {

// The controls of these names, as far as `windows` show them (a control on a
// tab page not chosen, or scrolled out of its window, shows nothing): the
// rectangle around them in the screen's coordinates, or an empty one.
QRect ShownControls(const std::vector<const QWidget*>& windows,
                    const std::vector<std::string>& names);

class WindowOpener {
 public:
  // Places a window about to be shown beside `main`, clear of `keep`, at
  // the panel's size `size` or smaller, and returns the size given to it.
  // A window the user has moved stays where the user put it, at `size`.
  QSize Place(int handle, QWidget& window, const QWidget& main, const QRect& keep, QSize size);
  // The window is shown: where the window manager then puts it is its own
  // place, and any later move is the user's.
  void Shown(int handle, QWidget& window);
  // The window is gone.
  void Forget(int handle);

 private:
  struct Memory {
    QSize wanted;                    // the panel's size when last placed
    QSize given;                     // the size the window was given then
    std::optional<QMargins> frame;   // the window's own frame, once it was shown
    std::optional<QPoint> settled;   // where the window manager put its inside
    bool moved_by_user = false;
  };
  // Shared with the timers that wait for a window to settle.
  std::shared_ptr<std::map<int, Memory>> memory_ = std::make_shared<std::map<int, Memory>>();
};

}  // namespace platform::qt
