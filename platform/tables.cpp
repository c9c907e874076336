/*
 * Carries out the table control calls on a control's TableData. Each public function reaches the
 * table through WithTable, which hands WithControlPart the control's table part and a lambda,
 * passing true for calls that change the table and false for those that only read it. Rows and
 * columns are numbered from 1, a Point naming column x and row y, and indices are checked before
 * anything changes, so an out-of-range call returns UIE_OUT_OF_RANGE with the table as it was.
 * Structural calls and column attribute changes bump structure_generation; cell values, cell
 * attributes and ring items do not.
 */
#include "platform/ui_model.h"

namespace platform::ui {
namespace {

// Shared by the single-cell and range setters. Only ATTR_CELL_TYPE can fail on its value, and the
// result depends only on attribute and value, so a range either fails on its first cell or is set
// in full.
int ApplyCellAttribute(TableData& t, Cell& cell, int column, int attribute, int value) {
  (void)t;
  (void)column;
  switch (attribute) {
    case ATTR_CELL_TYPE:
      if (value != VAL_CELL_STRING && value != VAL_CELL_BUTTON && value != VAL_CELL_RING) {
        return UIE_OUT_OF_RANGE;
      }
      cell.type = value;
      // Leaving the ring type drops the cell's items; switching to ring keeps whatever list the
      // cell already has.
      if (value != VAL_CELL_RING) cell.ring_items.Clear();
      return 0;
    case ATTR_CELL_MODE:
      cell.mode = value;
      return 0;
    case ATTR_TEXT_BGCOLOR:
      // Masking keeps the stored colour non-negative, so it never reads back as the -1 default; a
      // value of -1 is stored as 0xFFFFFF.
      cell.bgcolor = value & 0xFFFFFF;
      return 0;
    default:
      return UIE_BAD_ATTRIBUTE;
  }
}

}  // namespace

// A function-local static gives list() a reference to return for a cell with no list, without
// allocating one per cell.
const std::vector<std::string>& RingItems::Empty() {
  static const std::vector<std::string> empty;
  return empty;
}

void RingItems::Insert(std::size_t index, std::string item) {
  // A list of this cell's own grows in place; a shared one is copied first.
  if (!items_ || items_.use_count() > 1) {
    items_ = std::make_shared<std::vector<std::string>>(list());
  }
  // An index past the end appends.
  if (index > items_->size()) index = items_->size();
  items_->insert(items_->begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
}

}  // namespace platform::ui

using namespace platform::ui;  // NOLINT

namespace {
template <typename F>
int WithTable(int panel, int control, bool touch, F&& f) {
  return WithControlPart(
      panel, control, touch, [](Control& c) { return c.table.get(); }, f);
}

// Every new cell starts with the given type, an empty value, mode -1 (the column's default) and
// bgcolor -1 (the table's default).
Cell NewCell(const Column& col, int cellType) {
  Cell c;
  c.type = cellType;
  (void)col;
  return c;
}
}  // namespace

int InsertTableColumns(int panel, int control, int index, int count, int cellType) {
  return WithTable(panel, control, true, [&](TableData& t) {
    int n = static_cast<int>(t.columns.size());
    // -1 appends: with 3 columns it becomes 4. Each pass inserts a default Column at the same
    // place and a new cell in every existing row, so each row keeps one cell per column.
    if (index == -1) index = n + 1;
    if (index < 1 || index > n + 1 || count < 0) return int(UIE_OUT_OF_RANGE);
    for (int k = 0; k < count; ++k) {
      t.columns.insert(t.columns.begin() + (index - 1), Column{});
      for (auto& row : t.rows) row.insert(row.begin() + (index - 1), NewCell(Column{}, cellType));
    }
    ++t.structure_generation;
    return 0;
  });
}

int InsertTableRows(int panel, int control, int index, int count, int cellType) {
  return WithTable(panel, control, true, [&](TableData& t) {
    int n = static_cast<int>(t.rows.size());
    if (index == -1) index = n + 1;
    if (index < 1 || index > n + 1 || count < 0) return int(UIE_OUT_OF_RANGE);
    for (int k = 0; k < count; ++k) {
      std::vector<Cell> row;
      row.reserve(t.columns.size());
      // Each new row gets one cell per current column, so it is as long as every other row.
      for (const auto& col : t.columns) row.push_back(NewCell(col, cellType));
      t.rows.insert(t.rows.begin() + (index - 1), std::move(row));
    }
    ++t.structure_generation;
    return 0;
  });
}

int DeleteTableColumns(int panel, int control, int index, int count) {
  return WithTable(panel, control, true, [&](TableData& t) {
    int n = static_cast<int>(t.columns.size());
    // Deleting all (-1) from an empty table succeeds with nothing to do; any other call on an
    // empty table has no valid index.
    if (n == 0 && count == -1) return 0;
    if (index < 1 || index > n) return int(UIE_OUT_OF_RANGE);
    // The count is clipped to the columns from index on. Example: with 5 columns, index 4 and
    // count 10 give count 2, deleting columns 4 and 5; count -1 does the same.
    if (count == -1 || index - 1 + count > n) count = n - (index - 1);
    t.columns.erase(t.columns.begin() + (index - 1), t.columns.begin() + (index - 1 + count));
    // Each row loses the same span, so its cells stay aligned with the columns.
    for (auto& row : t.rows) {
      row.erase(row.begin() + (index - 1), row.begin() + (index - 1 + count));
    }
    ++t.structure_generation;
    return 0;
  });
}

int DeleteTableRows(int panel, int control, int index, int count) {
  return WithTable(panel, control, true, [&](TableData& t) {
    int n = static_cast<int>(t.rows.size());
    if (n == 0 && count == -1) return 0;
    if (index < 1 || index > n) return int(UIE_OUT_OF_RANGE);
    // Clipped as for columns: with 5 rows, index 2 and count -1 delete rows 2 to 5.
    if (count == -1 || index - 1 + count > n) count = n - (index - 1);
    t.rows.erase(t.rows.begin() + (index - 1), t.rows.begin() + (index - 1 + count));
    ++t.structure_generation;
    return 0;
  });
}

int GetNumTableRows(int panel, int control, int* rows) {
  return WithTable(panel, control, false, [&](TableData& t) {
    *rows = static_cast<int>(t.rows.size());
    return 0;
  });
}

int GetNumTableColumns(int panel, int control, int* columns) {
  return WithTable(panel, control, false, [&](TableData& t) {
    *columns = static_cast<int>(t.columns.size());
    return 0;
  });
}

int GetTableCellVal(int panel, int control, Point cell, std::string* value) {
  return WithTable(panel, control, false, [&](TableData& t) {
    // rows is indexed by y and each row by x, both less one.
    if (!t.ValidCell(cell)) return int(UIE_OUT_OF_RANGE);
    *value = t.rows[cell.y - 1][cell.x - 1].value;
    return 0;
  });
}

int SetTableCellVal(int panel, int control, Point cell, std::string_view value) {
  return WithTable(panel, control, true, [&](TableData& t) {
    if (!t.ValidCell(cell)) return int(UIE_OUT_OF_RANGE);
    t.rows[cell.y - 1][cell.x - 1].value = std::string(value);
    return 0;
  });
}

int GetActiveTableCell(int panel, int control, Point* cell) {
  return WithTable(panel, control, false, [&](TableData& t) {
    *cell = t.active;
    return 0;
  });
}

int SetActiveTableCell(int panel, int control, Point cell) {
  return WithTable(panel, control, true, [&](TableData& t) {
    if (!t.ValidCell(cell)) return int(UIE_OUT_OF_RANGE);
    t.active = cell;
    return 0;
  });
}

int SetTableCellAttribute(int panel, int control, Point cell, int attribute, int value) {
  return WithTable(panel, control, true, [&](TableData& t) {
    if (!t.ValidCell(cell)) return int(UIE_OUT_OF_RANGE);
    return ApplyCellAttribute(t, t.rows[cell.y - 1][cell.x - 1], cell.x, attribute, value);
  });
}

int GetTableCellAttribute(int panel, int control, Point cell, int attribute, int* value) {
  return WithTable(panel, control, false, [&](TableData& t) {
    if (!t.ValidCell(cell)) return int(UIE_OUT_OF_RANGE);
    const Cell& c = t.rows[cell.y - 1][cell.x - 1];
    switch (attribute) {
      case ATTR_CELL_TYPE: *value = c.type; return 0;
      case ATTR_CELL_MODE:
        *value = c.mode >= 0 ? c.mode : t.columns[cell.x - 1].default_mode;
        return 0;
      // -1 reads back as VAL_WHITE, the table default.
      case ATTR_TEXT_BGCOLOR: *value = c.bgcolor >= 0 ? c.bgcolor : VAL_WHITE; return 0;
      default: return int(UIE_BAD_ATTRIBUTE);
    }
  });
}

int SetTableCellRangeAttribute(int panel, int control, Rect range, int attribute, int value) {
  return WithTable(panel, control, true, [&](TableData& t) {
    // An empty range (height or width 0) sets nothing and returns 0. Every cell is checked before
    // any is changed, so a range reaching past the table changes no cell.
    if (range.height < 0 || range.width < 0) return int(UIE_OUT_OF_RANGE);
    for (int r = range.top; r < range.top + range.height; ++r) {
      for (int c = range.left; c < range.left + range.width; ++c) {
        if (!t.ValidCell({c, r})) return int(UIE_OUT_OF_RANGE);
      }
    }
    for (int r = range.top; r < range.top + range.height; ++r) {
      for (int c = range.left; c < range.left + range.width; ++c) {
        int e = ApplyCellAttribute(t, t.rows[r - 1][c - 1], c, attribute, value);
        if (e < 0) return e;
      }
    }
    return 0;
  });
}

int SetTableColumnAttribute(int panel, int control, int column, int attribute, int value) {
  return WithTable(panel, control, true, [&](TableData& t) {
    if (column < 1 || column > static_cast<int>(t.columns.size())) return int(UIE_OUT_OF_RANGE);
    Column& c = t.columns[column - 1];
    switch (attribute) {
      case ATTR_COLUMN_WIDTH: c.width = value; break;
      case ATTR_USE_LABEL_TEXT: c.use_label = value != 0; break;
      case ATTR_CELL_DEFAULT_MODE: c.default_mode = value; break;
      case ATTR_MAX_ENTRY_LENGTH: c.max_length = value; break;
      case ATTR_HEADER_HIDDEN: c.header_hidden = value; break;
      default: return int(UIE_BAD_ATTRIBUTE);
    }
    // Any column attribute change bumps structure_generation, not only inserts and deletes.
    ++t.structure_generation;
    return 0;
  });
}

int SetTableColumnAttribute(int panel, int control, int column, int attribute,
                            std::string_view value) {
  return WithTable(panel, control, true, [&](TableData& t) {
    if (column < 1 || column > static_cast<int>(t.columns.size())) return int(UIE_OUT_OF_RANGE);
    if (attribute != ATTR_LABEL_TEXT) return int(UIE_BAD_ATTRIBUTE);
    t.columns[column - 1].header = std::string(value);
    ++t.structure_generation;
    return 0;
  });
}

int GetTableColumnAttribute(int panel, int control, int column, int attribute, int* value) {
  return WithTable(panel, control, false, [&](TableData& t) {
    if (column < 1 || column > static_cast<int>(t.columns.size())) return int(UIE_OUT_OF_RANGE);
    const Column& c = t.columns[column - 1];
    switch (attribute) {
      case ATTR_COLUMN_WIDTH: *value = c.width; return 0;
      // use_label is a bool and reads back as 0 or 1.
      case ATTR_USE_LABEL_TEXT: *value = c.use_label; return 0;
      case ATTR_CELL_DEFAULT_MODE: *value = c.default_mode; return 0;
      case ATTR_MAX_ENTRY_LENGTH: *value = c.max_length; return 0;
      case ATTR_HEADER_HIDDEN: *value = c.header_hidden; return 0;
      default: return int(UIE_BAD_ATTRIBUTE);
    }
  });
}

int GetTableColumnAttribute(int panel, int control, int column, int attribute,
                            std::string* value) {
  return WithTable(panel, control, false, [&](TableData& t) {
    if (column < 1 || column > static_cast<int>(t.columns.size())) return int(UIE_OUT_OF_RANGE);
    if (attribute != ATTR_LABEL_TEXT) return int(UIE_BAD_ATTRIBUTE);
    *value = t.columns[column - 1].header;
    return 0;
  });
}

int InsertTableCellRingItem(int panel, int control, Point cell, int index,
                            std::string_view item) {
  return WithTable(panel, control, true, [&](TableData& t) {
    if (!t.ValidCell(cell)) return int(UIE_OUT_OF_RANGE);
    Cell& c = t.rows[cell.y - 1][cell.x - 1];
    if (c.type != VAL_CELL_RING) return int(UIE_BAD_TYPE);
    int n = static_cast<int>(c.ring_items.size());
    // Ring item indices are 0-based. An index below 0 or past the end appends: with 2 items, index
    // -1 or 5 inserts at 2.
    if (index < 0 || index > n) index = n;
    c.ring_items.Insert(static_cast<std::size_t>(index), std::string(item));
    return 0;
  });
}

int SetTableCellRangeRingItems(int panel, int control, Rect range,
                               const std::vector<std::string>& items) {
  return WithTable(panel, control, true, [&](TableData& t) {
    // Checking two opposite corners is enough: with width and height at least 1, every cell
    // between them is valid too.
    if (range.height < 1 || range.width < 1 ||
        !t.ValidCell({range.left, range.top}) ||
        !t.ValidCell({range.left + range.width - 1, range.top + range.height - 1})) {
      return int(UIE_OUT_OF_RANGE);
    }
    // All cells must be rings before any is changed, so a mixed range is left as it was.
    for (int r = range.top; r < range.top + range.height; ++r) {
      for (int c = range.left; c < range.left + range.width; ++c) {
        if (t.rows[r - 1][c - 1].type != VAL_CELL_RING) return int(UIE_BAD_TYPE);
      }
    }
    // The items are copied once, and that one copy is shared by every cell in the range, replacing
    // each cell's earlier list.
    auto shared = std::make_shared<std::vector<std::string>>(items);
    for (int r = range.top; r < range.top + range.height; ++r) {
      for (int c = range.left; c < range.left + range.width; ++c) {
        t.rows[r - 1][c - 1].ring_items.Share(shared);
      }
    }
    return 0;
  });
}

int GetNumTableCellRingItems(int panel, int control, Point cell, int* count) {
  return WithTable(panel, control, false, [&](TableData& t) {
    if (!t.ValidCell(cell)) return int(UIE_OUT_OF_RANGE);
    *count = static_cast<int>(t.rows[cell.y - 1][cell.x - 1].ring_items.size());
    return 0;
  });
}

int GetTableCellRingItem(int panel, int control, Point cell, int index, std::string* item) {
  return WithTable(panel, control, false, [&](TableData& t) {
    if (!t.ValidCell(cell)) return int(UIE_OUT_OF_RANGE);
    const auto& items = t.rows[cell.y - 1][cell.x - 1].ring_items.list();
    // The index here is 0-based, unlike rows and columns.
    if (index < 0 || index >= static_cast<int>(items.size())) return int(UIE_OUT_OF_RANGE);
    *item = items[index];
    return 0;
  });
}
