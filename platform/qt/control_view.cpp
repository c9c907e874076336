/*
 * Creates and updates the Qt widgets that show the model's controls. MakeControlView picks a
 * ControlView subclass by the control's kind. The base class places the widget on the panel's
 * canvas and adds a caption above the field for kinds that want one. On Refresh it copies the
 * control's state out of the model under its lock and shows that copy with the widget's signals
 * blocked. Each subclass's ShowValue writes only what differs from what the widget shows, and its
 * signal handlers pass user input to the ui::User* actions only while the host's UserInputLive()
 * is true. The text box view reads the model itself and feeds a long text to its widget in slices
 * across turns of the event loop.
 */
#include "platform/qt/control_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/qt/entry_edit.h"
#include "platform/qt/panel_view.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/table_view.h"
#include "platform/ui_dispatch.h"
#include "platform/userint.h"

namespace platform::qt {

using ui::Kind;

// Copies only the ControlState part of the Control, so the widgets read plain values after the
// model's lock is released.
ControlState Snapshot(const ui::Control& c) { return static_cast<const ControlState&>(c); }

// Starts from the application font; weight and pixel size change only when the state sets them,
// and a font_size of 0 or less keeps the default size.
QFont ControlFont(const ControlState& s) {
  QFont f = QApplication::font();
  if (s.bold) f.setBold(true);
  if (s.font_size > 0) f.setPixelSize(s.font_size);
  return f;
}

namespace {

// Only the low 24 bits are kept, read as 0xRRGGBB, so 0x01FF0000 gives the same colour as
// 0xFF0000.
QColor Rgb(int rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb & 0xFFFFFF)); }

// The palette is replaced only when the base colour differs, so an unchanged Show does not set it
// again.
void SetBase(QWidget* w, int rgb) {
  QColor c = Rgb(rgb);
  if (w->palette().color(QPalette::Base) == c) return;
  QPalette p = w->palette();
  p.setColor(QPalette::Base, c);
  w->setPalette(p);
}

// Rounds to the nearest whole number and clamps to the int range before the cast: 2.5 gives 3, and
// 1e12 gives INT_MAX.
int ToInt(double v) {
  return static_cast<int>(std::clamp(std::round(v), double(INT_MIN), double(INT_MAX)));
}

}  // namespace

// ---- ControlView ---------------------------------------------------------------------
ControlView::ControlView(PanelView& panel, const ControlState& state)
    : panel_(panel), panel_handle_(panel.handle()), id_(state.id), name_(state.name) {}

// The widget takes the control's name as its object name.
void ControlView::SetField(QWidget* field) {
  field_ = field;
  field_->setObjectName(QString::fromStdString(name_));
}

bool ControlView::Live() const { return panel_.host().UserInputLive(); }

// Looks the control up under the model's lock but shows it after the lock is released. If the
// panel or control is gone, it returns false without touching the widgets.
bool ControlView::Refresh() {
  ControlState state;
  bool found = ui::WithModel([&](ui::Model& m) {
    ui::Panel* p = m.FindPanel(panel_handle_);
    const ui::Control* c = p ? p->Find(id_) : nullptr;
    if (!c) return false;
    state = Snapshot(*c);
    return true;
  });
  if (found) Show(state);
  return found;
}

void ControlView::Show(const ControlState& s) {
  // Values that the program sets must not come back as the user's events.
  QSignalBlocker block(field_);
  QFont font = ControlFont(s);
  if (field_->font() != font) field_->setFont(font);
  ShowValue(s);
  // Place comes after the font and the value, because some kinds' GrownSize measures the text or
  // size hint that ShowValue has just set.
  Place(s);
  field_->setEnabled(!s.dimmed);
  field_->setVisible(s.visible);
}

QSize ControlView::GrownSize(const ControlState& s) const { return {s.width, s.height}; }

void ControlView::Place(const ControlState& s) {
  // Records the model's rectangle unchanged, whatever size the widget is given below.
  field_->setProperty("layoutRect", QRect(s.x, s.y, s.width, s.height));
  // A captioned kind with a label gets the top kCaptionHeight pixels for the caption and the rest
  // for the field, at least 1 pixel high. With y 10 and height 40, the field starts at 28 and is
  // 22 high; with height 10 it is 1 high.
  if (Captioned() && !s.label.empty()) {
    if (!caption_) {
      // The caption is created on first use, as plain text so that the label is never read as rich
      // text.
      caption_ = new QLabel(panel_.canvas());
      caption_->setTextFormat(Qt::PlainText);
      caption_->setObjectName(CaptionName(name_));
    }
    caption_->setFont(field_->font());
    caption_->setText(ToQt(s.label));
    caption_->setProperty("layoutRect", QRect(s.x, s.y, s.width, kCaptionHeight));
    // A caption is never cut: it may reach past the field when the text is long.
    int width = std::max(s.width, caption_->sizeHint().width());
    caption_->setGeometry(s.x, s.y, width, kCaptionHeight);
    caption_->setEnabled(!s.dimmed);
    caption_->setVisible(s.visible);
    field_->setGeometry(s.x, s.y + kCaptionHeight, s.width,
                        std::max(1, s.height - kCaptionHeight));
    return;
  }
  // When the label goes empty, the caption is hidden but kept, and is shown again if a label
  // returns.
  if (caption_) caption_->hide();
  // An uncaptioned field sits at its model position at GrownSize, which the base class returns as
  // the model size.
  field_->setGeometry(QRect(QPoint(s.x, s.y), GrownSize(s)));
}

namespace {

// ---- the kinds -----------------------------------------------------------------------

class CommandView final : public ControlView {
 public:
  CommandView(PanelView& panel, const ControlState& s) : ControlView(panel, s) {
    button_ = new QPushButton(panel.canvas());
    SetField(button_);
    ViewHost* host = &panel.host();
    QObject::connect(button_, &QPushButton::clicked, button_,
                     [host, p = panel_handle_, id = id_] {
                       // A click reaches the model as a press only while user input is live.
                       if (host->UserInputLive()) ui::UserPress(p, id);
                     });
  }

 protected:
  void ShowValue(const ControlState& s) override {
    QString text = Literal(ToQt(s.label));
    if (button_->text() != text) button_->setText(text);
  }

 private:
  QPushButton* button_;
};

class TextMsgView final : public ControlView {
 public:
  TextMsgView(PanelView& panel, const ControlState& s) : ControlView(panel, s) {
    label_ = new QLabel(panel.canvas());
    label_->setTextFormat(Qt::PlainText);
    // Frame captions sit on a box's edge and hide the line behind them.
    label_->setAutoFillBackground(true);
    SetField(label_);
  }

 protected:
  void ShowValue(const ControlState& s) override {
    // The label is set only when its text differs.
    QString text = ToQt(s.text);
    if (label_->text() != text) label_->setText(text);
    bool tall = Tall(s);
    // Only a label tall enough for two lines wraps and aligns to the top; a one-line label is
    // centred vertically.
    label_->setWordWrap(tall);
    label_->setAlignment(Qt::AlignLeft | (tall ? Qt::AlignTop : Qt::AlignVCenter));
  }

  // A one-line text takes the length of its words, so that none is cut off
  // and a frame caption hides no more of its box's edge than it covers; a
  // taller text wraps within its width.
  QSize GrownSize(const ControlState& s) const override {
    QFontMetrics fm(label_->font());
    QString text = ToQt(s.text);
    if (!Tall(s)) {
      // A huge box measures the text on one line, without wrapping; the height never drops below
      // the model height.
      QRect r = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, text);
      return {r.width() + 1, std::max(s.height, r.height())};
    }
    // Wraps at the model width, and only the height grows to fit.
    QRect r = fm.boundingRect(QRect(0, 0, s.width, 100000),
                              Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    return {s.width, std::max(s.height, r.height())};
  }

 private:
  // Tall when the model height holds two lines of the label's font: with a line spacing of 16, a
  // height of 32 or more.
  bool Tall(const ControlState& s) const {
    return s.height >= 2 * QFontMetrics(label_->font()).lineSpacing();
  }
  QLabel* label_;
};

class StringView final : public ControlView {
 public:
  StringView(PanelView& panel, const ControlState& s) : ControlView(panel, s) {
    edit_ = new EntryEdit(panel.canvas());
    SetField(edit_);
    ViewHost* host = &panel.host();
    // textEdited is emitted only for the user's edits, not for text set by the program. Text that
    // FromQt cannot convert is dropped.
    QObject::connect(edit_, &QLineEdit::textEdited, edit_,
                     [host, p = panel_handle_, id = id_](const QString& text) {
                       if (!host->UserInputLive()) return;
                       if (auto cp = FromQt(text)) ui::UserTypeText(p, id, *cp);
                     });
    // Finishing an edit is sent as its own commit, after the typed text.
    QObject::connect(edit_, &QLineEdit::editingFinished, edit_,
                     [host, p = panel_handle_, id = id_] {
                       if (host->UserInputLive()) ui::UserCommitText(p, id);
                     });
  }

 protected:
  bool Captioned() const override { return true; }
  void ShowValue(const ControlState& s) override {
    // A masked control shows password echo; typing limit, read-only state and base colour follow
    // the model on every Show.
    edit_->setEchoMode(s.masked ? QLineEdit::Password : QLineEdit::Normal);
    edit_->SetTypingLimit(s.max_length);
    edit_->setReadOnly(s.read_only);
    SetBase(edit_, s.text_bgcolor);
    edit_->ShowText(ToQt(s.text));
  }

 private:
  EntryEdit* edit_;
};

// A whole number with leading zeros up to a number of digits (a time of
// day reads 07 : 09 : 02); typing "7" still means 7.
class PaddedSpinBox final : public QSpinBox {
 public:
  explicit PaddedSpinBox(QWidget* parent) : QSpinBox(parent) {}
  // The shown text is rewritten at once, because a new digits_ alone would not redraw the current
  // value.
  void SetDigits(int digits) {
    if (digits_ == digits) return;
    digits_ = digits;
    lineEdit()->setText(textFromValue(value()));
  }

 protected:
  // Pads the magnitude, then puts the sign in front: -7 with 3 digits shows "-007"; 1234 with 2
  // digits shows "1234".
  QString textFromValue(int value) const override {
    QString text = QString::number(value < 0 ? -value : value);
    if (text.size() < digits_) text = text.rightJustified(digits_, QLatin1Char('0'));
    return value < 0 ? QLatin1Char('-') + text : text;
  }

 private:
  int digits_ = 0;
};

class NumericView final : public ControlView {
 public:
  NumericView(PanelView& panel, const ControlState& s) : ControlView(panel, s) {
    ViewHost* host = &panel.host();
    // Whether the field holds doubles is chosen once here; ShowValue never changes the kind of
    // spin box.
    if (s.is_double) {
      auto* box = new QDoubleSpinBox(panel.canvas());
      // Three decimals are shown whatever the control's digits are.
      box->setDecimals(3);
      QObject::connect(box, &QDoubleSpinBox::valueChanged, box,
                       [host, p = panel_handle_, id = id_](double v) {
                         if (host->UserInputLive()) ui::UserSetDouble(p, id, v);
                       });
      double_ = box;
      spin_ = box;
    } else {
      auto* box = new PaddedSpinBox(panel.canvas());
      QObject::connect(box, &QSpinBox::valueChanged, box,
                       [host, p = panel_handle_, id = id_](int v) {
                         if (host->UserInputLive()) ui::UserSetInt(p, id, v);
                       });
      int_ = box;
      spin_ = box;
    }
    // One event when the user is done with a number, not one per digit.
    spin_->setKeyboardTracking(false);
    SetField(spin_);
  }

 protected:
  bool Captioned() const override { return true; }
  void ShowValue(const ControlState& s) override {
    spin_->setReadOnly(s.read_only);
    spin_->setButtonSymbols(s.read_only ? QAbstractSpinBox::NoButtons
                                        : QAbstractSpinBox::UpDownArrows);
    SetBase(spin_, s.text_bgcolor);
    if (double_) {
      // The range is set before the value, because a spin box clamps a value to its current range.
      double_->setRange(s.min_value, s.max_value);
      if (double_->value() != s.number) double_->setValue(s.number);
    } else {
      int_->SetDigits(s.digits);
      int_->setRange(ToInt(s.min_value), ToInt(s.max_value));
      // Range and value are rounded with ToInt, so a number of 2.6 shows as 3.
      if (int_->value() != ToInt(s.number)) int_->setValue(ToInt(s.number));
    }
  }

 private:
  QAbstractSpinBox* spin_ = nullptr;
  PaddedSpinBox* int_ = nullptr;
  QDoubleSpinBox* double_ = nullptr;
};

class RingView final : public ControlView {
 public:
  RingView(PanelView& panel, const ControlState& s) : ControlView(panel, s) {
    combo_ = new QComboBox(panel.canvas());
    SetField(combo_);
    ViewHost* host = &panel.host();
    QComboBox* combo = combo_;
    // activated is emitted only when the user picks an item. The item's stored value is sent, not
    // its index: picking the second of items valued 10 and 20 sends 20.
    QObject::connect(combo_, &QComboBox::activated, combo_,
                     [host, combo, p = panel_handle_, id = id_](int index) {
                       if (!host->UserInputLive() || index < 0) return;
                       ui::UserSetInt(p, id, combo->itemData(index).toInt());
                     });
  }

 protected:
  bool Captioned() const override { return true; }
  void ShowValue(const ControlState& s) override {
    // Items are compared one by one, label and value; the list is rebuilt only when one differs.
    bool same = combo_->count() == static_cast<int>(s.items.size());
    for (int i = 0; same && i < combo_->count(); ++i) {
      same = combo_->itemText(i) == ToQt(s.items[i].label) &&
             combo_->itemData(i).toInt() == s.items[i].value;
    }
    if (!same) {
      // Relabelling in place keeps the open list and the selection steady.
      while (combo_->count() > static_cast<int>(s.items.size())) {
        combo_->removeItem(combo_->count() - 1);
      }
      for (int i = 0; i < static_cast<int>(s.items.size()); ++i) {
        QString text = ToQt(s.items[i].label);
        if (i < combo_->count()) {
          combo_->setItemText(i, text);
          combo_->setItemData(i, s.items[i].value);
        } else {
          combo_->addItem(text, s.items[i].value);
        }
      }
    }
    if (!s.items.empty()) {
      // The index is clamped into the items: with three items, 5 selects the last and -1 the
      // first. A ring with no items leaves the selection alone.
      int index = std::clamp(s.index, 0, static_cast<int>(s.items.size()) - 1);
      if (combo_->currentIndex() != index) combo_->setCurrentIndex(index);
    }
  }

 private:
  QComboBox* combo_;
};

class CheckView final : public ControlView {
 public:
  CheckView(PanelView& panel, const ControlState& s) : ControlView(panel, s) {
    if (s.kind == Kind::Radio) {
      auto* radio = new QRadioButton(panel.canvas());
      // The callbacks keep the pairs exclusive, as the program expects.
      radio->setAutoExclusive(false);
      button_ = radio;
    } else {
      button_ = new QCheckBox(panel.canvas());
    }
    SetField(button_);
    ViewHost* host = &panel.host();
    // clicked carries the new checked state, which is sent as 1 or 0.
    QObject::connect(button_, &QAbstractButton::clicked, button_,
                     [host, p = panel_handle_, id = id_](bool on) {
                       if (host->UserInputLive()) ui::UserSetInt(p, id, on ? 1 : 0);
                     });
  }

 protected:
  void ShowValue(const ControlState& s) override {
    QString text = Literal(ToQt(s.label));
    if (button_->text() != text) button_->setText(text);
    // Any nonzero number counts as on.
    bool on = s.number != 0;
    if (button_->isChecked() != on) button_->setChecked(on);
  }
  // Grows to the button's size hint, never below the model size.
  QSize GrownSize(const ControlState& s) const override {
    QSize hint = button_->sizeHint();
    return {std::max(s.width, hint.width()), std::max(s.height, hint.height())};
  }

 private:
  QAbstractButton* button_;
};

class LedWidget final : public QWidget {
 public:
  explicit LedWidget(QWidget* parent) : QWidget(parent) {}
  // Repaints only when the colour changes.
  void SetColor(QColor c) {
    if (c == color_) return;
    color_ = c;
    update();
  }
  QColor color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A circle 2 pixels smaller than the shorter side, centred: a 20 by 16 widget gets d 14 at (3,
    // 1).
    int d = std::min(width(), height()) - 2;
    QRectF r((width() - d) / 2.0, (height() - d) / 2.0, d, d);
    // The highlight sits up and to the left by d/5 and shades from a lighter tone to the colour at
    // 0.75 d.
    QRadialGradient shine(r.center() - QPointF(d / 5.0, d / 5.0), d * 0.75);
    shine.setColorAt(0, color_.lighter(150));
    shine.setColorAt(1, color_);
    p.setBrush(shine);
    p.setPen(QPen(color_.darker(170), 1));
    p.drawEllipse(r);
  }

 private:
  QColor color_ = Qt::gray;
};

class LedView final : public ControlView {
 public:
  LedView(PanelView& panel, const ControlState& s) : ControlView(panel, s) {
    led_ = new LedWidget(panel.canvas());
    SetField(led_);
  }

 protected:
  void ShowValue(const ControlState& s) override {
    led_->SetColor(Rgb(s.on_color));
    // The shown colour is also kept as the widget's "color" property.
    led_->setProperty("color", led_->color());
  }

 private:
  LedWidget* led_;
};

// Shows a text that only grows at its end (a read-out, a log) by appending
// the new tail; a reset of the model's text replaces everything. The view
// takes at most kSliceBytes of new text per turn of the event loop (about
// 12 ms of Qt's work) and comes back for the rest, so a text that
// arrives faster than the view can take it (a read-out of many megabytes)
// never holds the window still; the view catches up behind the model.
class TextBoxView final : public ControlView {
 public:
  TextBoxView(PanelView& panel, const ControlState& s) : ControlView(panel, s) {
    edit_ = new QPlainTextEdit(panel.canvas());
    edit_->setReadOnly(true);
    edit_->setUndoRedoEnabled(false);
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    SetField(edit_);
  }

 protected:
  void ShowValue(const ControlState& s) override {
    SetBase(edit_, s.text_bgcolor);
    Sync();
  }

 private:
  // Reads at most one slice from the model under its lock, then changes the widget after the lock
  // is released.
  void Sync() {
    if (pending_) return;  // the queued pass takes whatever came meanwhile
    std::string chunk;
    bool reset = false, more = false;
    bool ok = ui::WithModel([&](ui::Model& m) {
      ui::Panel* p = m.FindPanel(panel_handle_);
      ui::Control* c = p ? p->Find(id_) : nullptr;
      if (!c || !c->textbox) return false;
      const ui::TextBoxData& tb = *c->textbox;
      std::size_t end = tb.text.size();
      // A line end split between two appends must not become two line ends.
      if (end > 0 && tb.text[end - 1] == '\r') --end;
      // generation_ starts at the largest value, so the first pass is a reset unless the model's
      // generation is that value. A text shorter than what is shown is a reset too.
      reset = tb.reset_generation != generation_ || end < shown_;
      std::size_t from = reset ? 0 : shown_;
      // With 200 KiB new and a last line end in the first 64 KiB at offset 65000, the slice ends
      // at 65001, shown_ becomes 65001 and a later pass takes the rest.
      if (end - from > kSliceBytes) {
        // Cut after a line end where there is one, never between CR and LF.
        // Looked for in this slice only: text shown already is never searched.
        std::size_t cut = std::string_view(tb.text).substr(from, kSliceBytes).rfind('\n');
        end = cut != std::string_view::npos ? from + cut + 1 : from + kSliceBytes;
        // A slice cut without a line end never ends on a CR, which then joins the next slice with
        // its LF. When the cut follows a line end, the last byte is '\n' and the slice is
        // unchanged.
        if (tb.text[end - 1] == '\r') --end;
        more = true;
      }
      chunk.assign(tb.text, from, end - from);
      // Both positions are stored under the lock, so the next pass starts exactly where this slice
      // ends.
      generation_ = tb.reset_generation;
      shown_ = end;
      return true;
    });
    if (!ok) return;
    if (more) {
      pending_ = true;
      // A timer, not a posted call: the event loop paints and takes input
      // before the next slice.
      QTimer::singleShot(kSlicePauseMs, edit_, [this] {
        pending_ = false;
        Sync();
      });
    }
    // Inserting at a cursor is cheaper than setPlainText for many megabytes.
    if (reset) edit_->clear();
    if (chunk.empty()) return;
    QScrollBar* bar = edit_->verticalScrollBar();
    // Whether the view is at its end is judged before the insert, on the old maximum.
    bool follow = !reset && bar->value() == bar->maximum();
    QTextCursor cursor(edit_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(ToQt(chunk));
    // A new text is read from its start; a growing one is followed at its end
    // unless the user has scrolled away from it.
    if (follow) bar->setValue(bar->maximum());
  }

  // A slice of 64 KiB, with a pause of 2 ms between slices.
  static constexpr std::size_t kSliceBytes = 64 * 1024;
  static constexpr int kSlicePauseMs = 2;
  QPlainTextEdit* edit_;
  std::uint64_t generation_ = ~std::uint64_t{0};
  // Byte offset in the model's text up to which the widget holds the text.
  std::size_t shown_ = 0;
  bool pending_ = false;  // a pass for the rest is queued
};

class TabView final : public ControlView {
 public:
  TabView(PanelView& panel, const ControlState& s) : ControlView(panel, s) {
    tabs_ = new QTabWidget(panel.canvas());
    SetField(tabs_);
    for (std::size_t i = 0; i < s.pages.size(); ++i) {
      // Each page's view is created by the host from its panel handle and labelled by the same
      // index; a page without a label gets an empty tab text.
      PanelView* page = panel.host().CreatePage(s.pages[i], tabs_);
      tabs_->addTab(page, Literal(ToQt(i < s.page_labels.size() ? s.page_labels[i] : "")));
    }
    ViewHost* host = &panel.host();
    QObject::connect(tabs_, &QTabWidget::currentChanged, tabs_,
                     [host, p = panel_handle_, id = id_](int page) {
                       // A page of -1, emitted when no tab is current, is not sent.
                       if (host->UserInputLive() && page >= 0) ui::UserSelectTab(p, id, page);
                     });
  }

 protected:
  void ShowValue(const ControlState& s) override {
    // Only tabs that have both a widget and a label are relabelled.
    for (int i = 0; i < tabs_->count() && i < static_cast<int>(s.page_labels.size()); ++i) {
      QString text = Literal(ToQt(s.page_labels[i]));
      if (tabs_->tabText(i) != text) tabs_->setTabText(i, text);
    }
    // An index outside the tabs leaves the current page as it is.
    if (s.index >= 0 && s.index < tabs_->count() && tabs_->currentIndex() != s.index) {
      tabs_->setCurrentIndex(s.index);
    }
  }

 private:
  QTabWidget* tabs_;
};

class GaugeView final : public ControlView {
 public:
  GaugeView(PanelView& panel, const ControlState& s) : ControlView(panel, s) {
    bar_ = new QProgressBar(panel.canvas());
    SetField(bar_);
  }

 protected:
  void ShowValue(const ControlState& s) override {
    // Range and value are rounded with ToInt; a gauge without its own range has 0..100 from
    // MakeControl.
    bar_->setRange(ToInt(s.min_value), ToInt(s.max_value));
    bar_->setValue(ToInt(s.number));
    // The text is shown only when the bar is at least one font line tall.
    bar_->setTextVisible(s.height >= QFontMetrics(bar_->font()).height());
  }

 private:
  QProgressBar* bar_;
};

class BoxView final : public ControlView {
 public:
  BoxView(PanelView& panel, const ControlState& s) : ControlView(panel, s) {
    frame_ = new QFrame(panel.canvas());
    frame_->setFrameShape(QFrame::Box);
    frame_->setFrameShadow(QFrame::Sunken);
    // The box lets mouse events through to the controls it surrounds.
    frame_->setAttribute(Qt::WA_TransparentForMouseEvents);
    SetField(frame_);
  }

 protected:
  void ShowValue(const ControlState&) override {}

 private:
  QFrame* frame_;
};

}  // namespace

// Checkboxes and radio buttons share CheckView, and tables are made by MakeTableView.
std::unique_ptr<ControlView> MakeControlView(PanelView& panel, const ControlState& s) {
  switch (s.kind) {
    case Kind::Command: return std::make_unique<CommandView>(panel, s);
    case Kind::TextMsg: return std::make_unique<TextMsgView>(panel, s);
    case Kind::String: return std::make_unique<StringView>(panel, s);
    case Kind::Numeric: return std::make_unique<NumericView>(panel, s);
    case Kind::Ring: return std::make_unique<RingView>(panel, s);
    case Kind::CheckBox:
    case Kind::Radio: return std::make_unique<CheckView>(panel, s);
    case Kind::Led: return std::make_unique<LedView>(panel, s);
    case Kind::TextBox: return std::make_unique<TextBoxView>(panel, s);
    case Kind::Table: return MakeTableView(panel, s);
    case Kind::Tab: return std::make_unique<TabView>(panel, s);
    case Kind::Gauge: return std::make_unique<GaugeView>(panel, s);
    case Kind::Box: return std::make_unique<BoxView>(panel, s);
  }
  // A kind outside the switch gets a BoxView, which shows only its frame.
  return std::make_unique<BoxView>(panel, s);
}

}  // namespace platform::qt
