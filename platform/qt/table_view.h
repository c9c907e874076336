// A model table as a QTableView over an adapter that reads the model's cells
// as they are painted; delegates draw push-button and ring cells and turn
// clicks and edits into the model's cell actions.
#pragma once

#include <QAbstractTableModel>

#include <memory>
#include <vector>

#include "platform/qt/control_view.h"

namespace platform::qt {

class TableAdapter final : public QAbstractTableModel {
 public:
  enum Role {
    CellTypeRole = Qt::UserRole + 1,  // int UiCellType
    HotRole,                          // bool: operable / editable
    RingItemsRole,                    // QStringList
    MaxLengthRole,                    // int characters, -1 none
  };
  enum class Change { Cells, Columns, Shape, ShapePending };

  TableAdapter(int panel, int control, QObject* parent);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Brings the adapter up to the model. A change of the number of rows or
  // columns resets it, unless resetAllowed is false (an editor of this table
  // is busy): then nothing happens and ShapePending says to try again.
  Change Sync(bool resetAllowed);
  const std::vector<ui::Column>& columns() const { return columns_; }

 private:
  int panel_, control_;
  int rows_ = 0;
  std::vector<ui::Column> columns_;
};

std::unique_ptr<ControlView> MakeTableView(PanelView& panel, const ControlState& state);

}  // namespace platform::qt
