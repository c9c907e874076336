// A table control's content: columns, rows of cells, the active cell. Lives
// inside the model and is touched only under its lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/userint.h"

namespace platform::ui {

// A ring cell's items. Cells given one list share it (the measurement table
// gives its 200 rows one list of commands, which may be long); a change to
// one cell's items copies the list first, so no other cell changes with it.
class RingItems {
 public:
  const std::vector<std::string>& list() const { return items_ ? *items_ : Empty(); }
  std::size_t size() const { return list().size(); }
  void Share(std::shared_ptr<std::vector<std::string>> items) { items_ = std::move(items); }
  void Insert(std::size_t index, std::string item);
  void Clear() { items_.reset(); }

 private:
  static const std::vector<std::string>& Empty();
  std::shared_ptr<std::vector<std::string>> items_;
};

struct Cell {
  int type = VAL_CELL_STRING;
  std::string value;
  int mode = -1;      // -1: the column's default mode
  int bgcolor = -1;   // -1: the table's default (white)
  RingItems ring_items;
};

struct Column {
  int width = 80;
  bool use_label = false;
  std::string header;
  int default_mode = VAL_HOT;
  int max_length = -1;
  int header_hidden = 0;
};

struct TableData {
  std::vector<Column> columns;
  std::vector<std::vector<Cell>> rows;  // rows[r][c]
  Point active{1, 1};
  // Counts structural changes (rows or columns added or removed) so a front
  // end can tell a rebuild from a cell update.
  std::uint64_t structure_generation = 0;

  bool ValidCell(Point p) const {
    return p.y >= 1 && p.y <= static_cast<int>(rows.size()) && p.x >= 1 &&
           p.x <= static_cast<int>(columns.size());
  }
};

}  // namespace platform::ui
