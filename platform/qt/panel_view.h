// The widgets of one model panel: a window for a top-level panel, a page
// widget inside a tab control for a tab page. Controls sit at the places the
// resource file gives them; each control's view reads its state from the
// model and turns the user's input into the model's user actions.
#pragma once

#include <QScrollArea>
#include <QSize>
#include <QWidget>
#include <Qt>

#include <map>
#include <memory>

namespace platform::qt {

class ControlView;
class PanelView;

// What the views need from the front end that owns them.
class ViewHost {
 public:
  virtual ~ViewHost() = default;
  // Builds the view of a tab page's panel as a child of the tab control.
  virtual PanelView* CreatePage(int pageHandle, QWidget* parent) = 0;
  // False while the front end writes the model into the widgets or takes
  // them down: signals the widgets emit then are not the user's doing.
  virtual bool UserInputLive() const = 0;
  // The user resized a window.
  virtual void WindowResized(int handle, QSize size) = 0;
  // The user pressed a window's close box.
  virtual void WindowCloseRequested(int handle) = 0;
};

class PanelView : public QWidget {
  Q_OBJECT
 public:
  // Without a parent the view is a window of its own.
  PanelView(ViewHost& host, int handle, QWidget* parent);
  // A window of its own; one that `owner`, another panel's window, owns is
  // a tool window of it, kept in front of it while both are shown.
  static PanelView* NewWindow(ViewHost& host, int handle, PanelView* owner);
  ~PanelView() override;

  // Creates the widgets of every control from the model; false when the
  // panel no longer exists.
  bool Build();
  void RefreshControl(int controlId);
  // Where the controls sit: the page itself, or inside a window the area
  // that scrolls when the window is smaller than its controls.
  QWidget* canvas() const { return canvas_; }
  int handle() const { return handle_; }
  ViewHost& host() { return host_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  PanelView(ViewHost& host, int handle, QWidget* parent, Qt::WindowFlags flags);
  void FitCanvas();
  ViewHost& host_;
  int handle_;
  QWidget* canvas_ = nullptr;
  std::map<int, std::unique_ptr<ControlView>> controls_;
};

}  // namespace platform::qt
