// One control's widgets. A view is created from the control's state, and
// Refresh() shows whatever the model holds now; the user's input goes to the
// model's user actions, which dispatch the control's callback.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui_model.h"

namespace platform::qt {

class PanelView;
class ViewHost;

// What a control's widgets show is the model's own ControlState, copied
// under the model's lock so that the widgets are updated without holding it.
using ControlState = ui::ControlState;
ControlState Snapshot(const ui::Control& control);

// The height of the caption that a labelled ring, number or text entry shows
// in the top of its rectangle, above the field.
inline constexpr int kCaptionHeight = 18;
// The caption's widget is named after its control.
inline QString CaptionName(const std::string& control) {
  return QString::fromStdString(control) + QStringLiteral("_CAPTION");
}

class ControlView {
 public:
  ControlView(PanelView& panel, const ControlState& state);
  virtual ~ControlView() = default;
  ControlView(const ControlView&) = delete;
  ControlView& operator=(const ControlView&) = delete;

  // Reads the control from the model and shows it; false when it is gone.
  bool Refresh();
  void Show(const ControlState& state);
  // The widget that stands for the control (named after it).
  QWidget* field() const { return field_; }

 protected:
  // Kind-specific part of Show(); the common attributes are done already.
  virtual void ShowValue(const ControlState& state) = 0;
  // Whether a label is shown as a caption in the top of the rectangle.
  virtual bool Captioned() const { return false; }
  // Text-like controls grow to their text instead of cutting it.
  virtual QSize GrownSize(const ControlState& state) const;
  void SetField(QWidget* field);
  bool Live() const;

  PanelView& panel_;
  int panel_handle_;
  int id_;
  std::string name_;

 private:
  void Place(const ControlState& state);
  QWidget* field_ = nullptr;
  QPointer<QLabel> caption_;
};

std::unique_ptr<ControlView> MakeControlView(PanelView& panel, const ControlState& state);

// The program's font at the control's size and weight.
QFont ControlFont(const ControlState& state);

}  // namespace platform::qt
