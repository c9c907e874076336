/*
 * The table control's widget: a QTableView over a TableAdapter, drawn and edited through a
 * CellDelegate, all owned by TableControlView. The adapter caches only the table's shape and
 * columns; each cell's value, colour and mode is read from the shared ui::Model on every request.
 * User actions go from the delegate's editors and events through TableControlView::Input into the
 * ui::User* calls, and model changes come back through ShowValue, which calls Sync. A shape change
 * resets the Qt model, and that reset is only done when no user input from this table is running;
 * otherwise it is retried on a later event loop turn.
 */
#include "platform/qt/table_view.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

#include <algorithm>

#include "platform/qt/entry_edit.h"
#include "platform/qt/panel_view.h"
#include "platform/qt/qt_text.h"
#include "platform/ui_dispatch.h"
#include "platform/userint.h"

namespace platform::qt {

namespace {

// Any difference here makes Sync report a Columns change, so headers are re-emitted and ShowValue
// re-applies column widths.
bool SameColumn(const ui::Column& a, const ui::Column& b) {
  return a.width == b.width && a.use_label == b.use_label && a.header == b.header &&
         a.default_mode == b.default_mode && a.max_length == b.max_length &&
         a.header_hidden == b.header_hidden;
}

// A copy of one cell taken inside WithModel, so that data() and flags() build their answers after
// that call returns.
struct CellCopy {
  int type = VAL_CELL_STRING;
  std::string value;
  bool hot = false;
  int bgcolor = VAL_WHITE;
  int max_length = -1;
  std::vector<std::string> ring_items;
};

}  // namespace

// ---- TableAdapter --------------------------------------------------------------------
TableAdapter::TableAdapter(int panel, int control, QObject* parent)
    : QAbstractTableModel(parent), panel_(panel), control_(control) {}

// The table is flat, so no index has children; rows_ is the adapter's own count, set by Sync, and
// may lag the model's.
int TableAdapter::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int TableAdapter::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

namespace {
// Reads one cell as the model holds it now. The adapter's shape may lag the
// model's by one apply pass, so a cell may be missing.
bool ReadCell(int panel, int control, int row, int column, bool withItems, CellCopy* out) {
  // ReadCell's result is the lambda's: false when the panel, control, table or cell is gone.
  return ui::WithModel([&](ui::Model& m) {
    ui::Panel* p = m.FindPanel(panel);
    ui::Control* c = p ? p->Find(control) : nullptr;
    if (!c || !c->table) return false;
    const ui::TableData& t = *c->table;
    // A row may hold fewer cells than there are columns, so the row's own length is checked as
    // well.
    if (row < 0 || row >= static_cast<int>(t.rows.size()) || column < 0 ||
        column >= static_cast<int>(t.columns.size()) ||
        column >= static_cast<int>(t.rows[row].size())) {
      return false;
    }
    const ui::Cell& cell = t.rows[row][column];
    const ui::Column& col = t.columns[column];
    out->type = cell.type;
    out->value = cell.value;
    // A negative cell mode inherits the column's default: mode -1 in a column whose default is
    // VAL_HOT gives a hot cell.
    out->hot = (cell.mode >= 0 ? cell.mode : col.default_mode) == VAL_HOT;
    out->bgcolor = cell.bgcolor >= 0 ? cell.bgcolor : VAL_WHITE;
    out->max_length = col.max_length;
    // Ring items are copied only for RingItemsRole, not on every paint or flags query.
    if (withItems) out->ring_items = cell.ring_items.list();
    return true;
  });
}
}  // namespace

// Every role reads the model afresh; a cell that is out of range gives an empty variant for all
// roles.
QVariant TableAdapter::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  CellCopy cell;
  if (!ReadCell(panel_, control_, index.row(), index.column(), role == RingItemsRole, &cell)) {
    return {};
  }
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return ToQt(cell.value);
    case Qt::BackgroundRole:
      // The stored colour is taken as a QRgb as it stands, and the foreground below is always
      // black.
      return QColor::fromRgb(static_cast<QRgb>(cell.bgcolor));
    case Qt::ForegroundRole:
      return QColor(Qt::black);
    case CellTypeRole:
      return cell.type;
    case HotRole:
      return cell.hot;
    case MaxLengthRole:
      return cell.max_length;
    case RingItemsRole: {
      QStringList items;
      for (const auto& item : cell.ring_items) items << ToQt(item);
      return items;
    }
    default:
      return {};
  }
}

// Horizontal headers show the column's label when use_label is set, else its 1-based number:
// section 0 shows "1".
QVariant TableAdapter::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || section >= static_cast<int>(columns_.size())) return {};
  const ui::Column& c = columns_[section];
  return c.use_label ? ToQt(c.header) : QString::number(section + 1);
}

// Only hot cells that are not buttons are editable; button cells are driven by editorEvent instead
// of an editor.
Qt::ItemFlags TableAdapter::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  CellCopy cell;
  if (!ReadCell(panel_, control_, index.row(), index.column(), false, &cell)) {
    return Qt::ItemIsEnabled;
  }
  Qt::ItemFlags f = Qt::ItemIsEnabled;
  if (cell.hot && cell.type != VAL_CELL_BUTTON) f |= Qt::ItemIsEditable;
  return f;
}

// A missing control reads as zero rows and no columns, which Sync then applies like any other
// shape.
TableAdapter::Change TableAdapter::Sync(bool resetAllowed) {
  int rows = 0;
  std::vector<ui::Column> columns;
  ui::WithModel([&](ui::Model& m) {
    ui::Panel* p = m.FindPanel(panel_);
    ui::Control* c = p ? p->Find(control_) : nullptr;
    if (!c || !c->table) return;
    rows = static_cast<int>(c->table->rows.size());
    columns = c->table->columns;
  });
  if (rows != rows_ || columns.size() != columns_.size()) {
    // rows_ and columns_ stay as they were, so the view keeps its old shape and ReadCell guards
    // the cells it no longer matches.
    if (!resetAllowed) return Change::ShapePending;
    beginResetModel();
    rows_ = rows;
    columns_ = std::move(columns);
    endResetModel();
    return Change::Shape;
  }
  bool sameColumns = true;
  // Both vectors have the same size here, as a size difference returned above.
  for (std::size_t i = 0; i < columns.size(); ++i) {
    sameColumns = sameColumns && SameColumn(columns[i], columns_[i]);
  }
  Change change = Change::Cells;
  if (!sameColumns) {
    columns_ = std::move(columns);
    if (!columns_.empty()) {
      emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(columns_.size()) - 1);
    }
    change = Change::Columns;
  }
  // Which cells changed is not known, so every cell is reported changed on each pass.
  if (rows_ > 0 && !columns_.empty()) {
    emit dataChanged(index(0, 0), index(rows_ - 1, static_cast<int>(columns_.size()) - 1));
  }
  return change;
}

// ---- the view ----------------------------------------------------------------------------
namespace {

class TableControlView;

// Paints button and ring cells itself, opens a ring or text editor per cell type, and turns editor
// and mouse events into the table's user calls.
class CellDelegate final : public QStyledItemDelegate {
 public:
  CellDelegate(TableControlView& owner, QObject* parent)
      : QStyledItemDelegate(parent), owner_(owner) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  // A ring cell with its arrow needs the arrow's room beside its text.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The ring editor opened last, so that a click can drop its list down.
  QComboBox* last_ring_editor() const { return last_ring_editor_; }
  // Called before an edit starts, so last_ring_editor() is only non-null when that edit made a
  // ring editor.
  void ForgetRingEditor() { last_ring_editor_ = nullptr; }
  // The live checks colour a cell while it is typed in: its editor shows it.
  void ShowEditorColour() const;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  TableControlView& owner_;
  // The button cell under a left press on a hot cell; it draws sunken until the release.
  QPersistentModelIndex pressed_;
  // QPointers become null when the editor is deleted, so a closed editor is not touched.
  mutable QPointer<QComboBox> last_ring_editor_;
  mutable QPointer<QLineEdit> text_editor_;
  mutable QPersistentModelIndex text_index_;
};

// Connects the delegate's user actions to the platform, and applies Sync's result to the view's
// columns and editor colour.
class TableControlView final : public ControlView {
 public:
  TableControlView(PanelView& panel, const ControlState& s) : ControlView(panel, s) {
    view_ = new QTableView(panel.canvas());
    adapter_ = new TableAdapter(panel_handle_, id_, view_);
    delegate_ = new CellDelegate(*this, view_);
    view_->setModel(adapter_);
    view_->setItemDelegate(delegate_);
    // Colours say what a cell's state is; a selection highlight would hide them.
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    view_->setWordWrap(false);
    view_->setCornerButtonEnabled(false);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->horizontalHeader()->setHighlightSections(false);
    // The last column takes the room the others leave, so its texts (a
    // ring's items beside the arrow) show whole where the table has it; it
    // never gets narrower than its width.
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(QFontMetrics(view_->font()).height() + 8);
    SetField(view_);
    // One click edits a cell, as in the platform's tables; a ring drops its list.
    QObject::connect(view_, &QTableView::clicked, view_, [this](const QModelIndex& index) {
      if (!Live() || !(adapter_->flags(index) & Qt::ItemIsEditable)) return;
      delegate_->ForgetRingEditor();
      view_->edit(index);
      // showPopup is only reached when this edit created a ring editor, so the list drops down on
      // that same click.
      if (QComboBox* ring = delegate_->last_ring_editor()) ring->showPopup();
    });
  }

  // Runs a user action that came from this table; a rebuild that it causes
  // waits until the view is done with the event.
  template <typename F>
  void Input(F&& action) {
    if (!Live()) return;
    // While input_depth_ is above zero, a ShowValue caused by the action cannot reset the model
    // under the event or editor that is still running.
    ++input_depth_;
    action();
    --input_depth_;
  }
  int panel_handle() const { return panel_handle_; }
  int id() const { return id_; }

 protected:
  void ShowValue(const ControlState&) override {
    // Resetting is only allowed outside this table's own input.
    TableAdapter::Change change = adapter_->Sync(input_depth_ == 0);
    if (change == TableAdapter::Change::ShapePending) {
      // With view_ as context, the deferred Refresh is dropped if the view is destroyed first.
      QTimer::singleShot(0, view_, [this] { Refresh(); });
      return;
    }
    delegate_->ShowEditorColour();
    // A Cells change leaves columns as they were, so widths need no check.
    if (change == TableAdapter::Change::Cells) return;
    const auto& columns = adapter_->columns();
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
      // Widths are set only where they differ.
      if (view_->columnWidth(c) != columns[c].width) view_->setColumnWidth(c, columns[c].width);
    }
  }

 private:
  QTableView* view_;
  TableAdapter* adapter_;
  CellDelegate* delegate_;
  int input_depth_ = 0;
};

// Platform cells are 1-based and column first: row 0, column 2 becomes (3, 1).
Point CellOf(const QModelIndex& index) { return MakePoint(index.column() + 1, index.row() + 1); }

// A ring cell that the user can open shows a drop-down arrow at its right end.
constexpr int kRingArrowWidth = 10, kRingArrowHeight = 8, kRingArrowMargin = 4;
// Between the item's text and the arrow.
constexpr int kRingArrowGap = 3;
// What the arrow takes from the room of the cell's text.
constexpr int kRingArrowRoom = kRingArrowWidth + kRingArrowMargin + kRingArrowGap;

// For a cell whose right edge is 99 and centre y is 50, the arrow is the 10 by 8 box at x 85, y
// 46.
QRect RingArrowRect(const QRect& cell) {
  return QRect(cell.right() - kRingArrowMargin - kRingArrowWidth,
               cell.center().y() - kRingArrowHeight / 2,
               kRingArrowWidth, kRingArrowHeight);
}

// Buttons are drawn as push buttons, hot rings as items with a down arrow, and every other cell by
// the base delegate.
void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
  int type = index.data(TableAdapter::CellTypeRole).toInt();
  bool hot = index.data(TableAdapter::HotRole).toBool();
  if (type == VAL_CELL_BUTTON) {
    painter->fillRect(option.rect, index.data(Qt::BackgroundRole).value<QColor>());
    QStyleOptionButton button;
    // The button is inset by 2 pixels on each side so the cell's background shows round it.
    button.rect = option.rect.adjusted(2, 2, -2, -2);
    button.text = Literal(index.data(Qt::DisplayRole).toString());
    button.fontMetrics = option.fontMetrics;
    button.palette = option.palette;
    button.state = (hot ? QStyle::State_Enabled : QStyle::State_None) |
                   (pressed_ == index ? QStyle::State_Sunken : QStyle::State_Raised);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
    return;
  }
  if (type != VAL_CELL_RING || !hot) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  QStyleOptionViewItem item = option;
  initStyleOption(&item, index);
  QRect arrowRect = RingArrowRect(option.rect);
  // The item's text ends before the arrow: what does not fit is elided, as
  // the view elides any cell's text at the cell's edge.
  QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
  // With the arrow's left at 85 and the text starting at 5, the text gets 85 - 3 - 5 = 77 pixels;
  // a negative room is clamped to 0.
  int room = arrowRect.left() - kRingArrowGap - textRect.left();
  item.text = item.fontMetrics.elidedText(item.text, Qt::ElideRight, std::max(room, 0));
  style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
  QStyleOption arrow;
  arrow.initFrom(widget);
  arrow.rect = arrowRect;
  style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, widget);
}

// A hot ring's hint is widened by kRingArrowRoom, 17 pixels, for its arrow.
QSize CellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  bool ringWithArrow = index.data(TableAdapter::CellTypeRole).toInt() == VAL_CELL_RING &&
                       index.data(TableAdapter::HotRole).toBool();
  if (ringWithArrow) size.rwidth() += kRingArrowRoom;
  return size;
}

// Ring cells get a combo box and string cells an EntryEdit; any other type gets no editor, so it
// cannot be edited.
QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                    const QModelIndex& index) const {
  int type = index.data(TableAdapter::CellTypeRole).toInt();
  Point cell = CellOf(index);
  TableControlView* owner = &owner_;
  if (type == VAL_CELL_RING) {
    auto* combo = new QComboBox(parent);
    combo->addItems(index.data(TableAdapter::RingItemsRole).toStringList());
    // createEditor is const, but emitting closeEditor needs a non-const delegate.
    auto* self = const_cast<CellDelegate*>(this);
    // activated is emitted only for a user's choice; an item that Windows-1252 cannot hold is
    // ignored and the editor stays open.
    QObject::connect(combo, &QComboBox::activated, combo, [owner, self, combo, cell](int i) {
      auto item = FromQt(combo->itemText(i));
      if (!item) return;
      owner->Input([&] {
        ui::UserSelectCellRingItem(owner->panel_handle(), owner->id(), cell, *item);
      });
      emit self->closeEditor(combo);
    });
    last_ring_editor_ = combo;
    return combo;
  }
  if (type != VAL_CELL_STRING) return nullptr;
  auto* edit = new EntryEdit(parent);
  edit->setFrame(false);
  // Typing is limited to the column's max_length.
  edit->SetTypingLimit(index.data(TableAdapter::MaxLengthRole).toInt());
  // Kept so ShowEditorColour can recolour this editor as later passes change the cell.
  text_editor_ = edit;
  text_index_ = index;
  // Every keystroke is the platform's value-changed event of the table.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [owner, cell](const QString& text) {
    // Text that Windows-1252 cannot hold is not sent.
    auto value = FromQt(text);
    if (!value) return;
    owner->Input([&] { ui::UserEditCell(owner->panel_handle(), owner->id(), cell, *value); });
  });
  return edit;
}

void CellDelegate::ShowEditorColour() const {
  if (!text_editor_ || !text_index_.isValid()) return;
  QColor colour = text_index_.data(Qt::BackgroundRole).value<QColor>();
  // The palette is left alone when the colour is invalid or already shown.
  if (!colour.isValid() || text_editor_->palette().color(QPalette::Base) == colour) return;
  QPalette palette = text_editor_->palette();
  palette.setColor(QPalette::Base, colour);
  text_editor_->setPalette(palette);
}

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  QString value = index.data(Qt::EditRole).toString();
  if (auto* edit = qobject_cast<EntryEdit*>(editor)) {
    edit->ShowText(value);
    ShowEditorColour();
  } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    // Blocks the combo's signals while its selection is set; findText gives -1 when the value is
    // not an item, leaving nothing selected.
    QSignalBlocker block(combo);
    combo->setCurrentIndex(combo->findText(value, Qt::MatchExactly));
  }
}

void CellDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
                                const QModelIndex& index) const {
  // The text is in the model already, keystroke by keystroke; finishing the
  // edit is the commit. A ring commits when its item is chosen.
  if (!qobject_cast<QLineEdit*>(editor)) return;
  // Reached for text editors only; it sends the commit for the edited cell.
  TableControlView* owner = &owner_;
  Point cell = CellOf(index);
  owner->Input([&] { ui::UserCommitCell(owner->panel_handle(), owner->id(), cell); });
}

bool CellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                               const QStyleOptionViewItem& option, const QModelIndex& index) {
  // Only button cells are handled here; other cells get the base delegate's handling.
  if (index.data(TableAdapter::CellTypeRole).toInt() != VAL_CELL_BUTTON) {
    return QStyledItemDelegate::editorEvent(event, model, option, index);
  }
  bool hot = index.data(TableAdapter::HotRole).toBool();
  auto commit = [&] {
    owner_.Input([&] { ui::UserCommitCell(owner_.panel_handle(), owner_.id(), CellOf(index)); });
  };
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // A press is swallowed even on a cold button, so the view does not act on it.
      if (hot && mouse->button() == Qt::LeftButton) pressed_ = index;
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // A click needs a left press and release on the same hot cell, with the release inside it.
      bool click = hot && pressed_ == index && mouse->button() == Qt::LeftButton &&
                   option.rect.contains(mouse->position().toPoint());
      // Cleared on every release, so a press that left the cell never commits later.
      pressed_ = QPersistentModelIndex();
      if (click) commit();
      return true;
    }
    case QEvent::MouseButtonDblClick:
      // Double-clicks are swallowed so they do not open an editor on a button.
      return true;
    case QEvent::KeyPress: {
      int key = static_cast<QKeyEvent*>(event)->key();
      // Space and Select press a button cell; other keys fall through to the view.
      if (key != Qt::Key_Space && key != Qt::Key_Select) return false;
      if (hot) commit();
      return true;
    }
    default:
      return false;
  }
}

// Escape commits instead of reverting: commitData runs setModelData, which sends UserCommitCell,
// and NoHint leaves focus where it is.
bool CellDelegate::eventFilter(QObject* object, QEvent* event) {
  // Escape ends a cell edit like Enter: the text typed is in the model already.
  auto* edit = qobject_cast<QLineEdit*>(object);
  if (edit && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    emit commitData(edit);
    emit closeEditor(edit, QAbstractItemDelegate::NoHint);
    return true;
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

}  // namespace

// Makes the table control's view for a panel.
std::unique_ptr<ControlView> MakeTableView(PanelView& panel, const ControlState& state) {
  return std::make_unique<TableControlView>(panel, state);
}

}  // namespace platform::qt
