#include "platform/qt/panel_view.h"

#include <QCloseEvent>
#include <QFrame>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "platform/qt/control_view.h"
#include "platform/ui_model.h"

namespace platform::qt {

PanelView::PanelView(ViewHost& host, int handle, QWidget* parent)
    : PanelView(host, handle, parent, parent ? Qt::Widget : Qt::Window) {}

PanelView* PanelView::NewWindow(ViewHost& host, int handle, PanelView* owner) {
  if (!owner) return new PanelView(host, handle, nullptr);
  // Qt keeps a tool window with a parent on top of it; the window system
  // gets it as transient for its owner's window.
  return new PanelView(host, handle, owner, Qt::Tool);
}

PanelView::PanelView(ViewHost& host, int handle, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), host_(host), handle_(handle) {
  // A tab page takes the window's colour, which its texts fill their
  // backgrounds with (a frame caption hides the box's edge behind it).
  setAutoFillBackground(true);
  if (!isWindow()) {
    canvas_ = this;
    return;
  }
  // A window smaller than its controls (a small screen, a user's resize)
  // scrolls to them instead of cutting off the lower buttons.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("PanelScrollArea"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(false);
  canvas_ = new QWidget;
  canvas_->setAutoFillBackground(true);
  scroll->setWidget(canvas_);
  layout->addWidget(scroll);
}

PanelView::~PanelView() {
  // The widgets go before their views: a widget that still sends a signal on
  // its way out (an open cell editor commits when it loses the focus) must
  // find its view alive.
  if (canvas_ != this) qDeleteAll(canvas_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
  qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

bool PanelView::Build() {
  std::string name;
  std::vector<ControlState> states;
  bool found = ui::WithModel([&](ui::Model& m) {
    ui::Panel* p = m.FindPanel(handle_);
    if (!p) return false;
    name = p->name;
    states.reserve(p->controls.size());
    for (const ui::Control& c : p->controls) states.push_back(Snapshot(c));
    return true;
  });
  if (!found) return false;
  setObjectName(QString::fromStdString(name));
  for (const ControlState& s : states) {
    std::unique_ptr<ControlView> view = MakeControlView(*this, s);
    view->Show(s);
    // Boxes are decoration behind everything, frame captions on their edges.
    if (s.kind == ui::Kind::Box) view->field()->lower();
    // Anonymous decorations (id 0) never change, so only named ones are kept by id.
    controls_.emplace(s.id > 0 ? s.id : -static_cast<int>(controls_.size()) - 1, std::move(view));
  }
  if (canvas_ != this) FitCanvas();
  return true;
}

void PanelView::RefreshControl(int controlId) {
  auto it = controls_.find(controlId);
  if (it != controls_.end()) it->second->Refresh();
  if (canvas_ != this) FitCanvas();
}

void PanelView::FitCanvas() {
  // The controls' extent: the scroll bars appear only when the window is
  // smaller than that.
  QRect used = canvas_->childrenRect();
  QSize size(used.right() + 1, used.bottom() + 1);
  if (canvas_->size() != size) canvas_->resize(size);
}

void PanelView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (isWindow()) host_.WindowResized(handle_, event->size());
}

void PanelView::closeEvent(QCloseEvent* event) {
  // The program decides when a panel goes: the close box only tells the
  // panel's callback (EVENT_CLOSE), which may end the program as its Exit
  // button does.
  event->ignore();
  if (isWindow()) host_.WindowCloseRequested(handle_);
}

}  // namespace platform::qt
