#include "programming/measurement_table.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/callbacks.h"
#include "core/state.h"
#include "core/texts.h"
#include "platform/formatio.h"
#include "platform/userint.h"
#include "ui/Pendral_V2_6.h"

namespace {

constexpr const char* kAdditionalCommandsFile = "OstrellRS485_Additional_Commands.txt";
constexpr int kMaxCommandLength = 1000;
// Far more commands than anyone picks from a list, and little memory, as
// all 200 rows share the one list; a larger file is read up to here.
constexpr std::size_t kMaxAdditionalCommandsBytes = 1024 * 1024;

struct ColumnSetup {
  int width;
  const char* header;
  int defaultMode;
  int maxEntryLength;  // -1: none set
};

// The build's own headers; select_language replaces them with the current
// language's right after every build.
constexpr ColumnSetup kRs485Columns[] = {
    {60, "Schritt", VAL_INDICATOR, -1},
    {60, "Aktiv", VAL_HOT, -1},
    {90, "Port (1...4)", VAL_HOT, 1},
    {75, "Family ID", VAL_HOT, 2},
    {100, "Sensor Adresse", VAL_HOT, 6},
    {140, "Befehl", VAL_HOT, -1},
};
constexpr ColumnSetup kSdi12Columns[] = {
    {60, "Schritt", VAL_INDICATOR, -1},
    {60, "Aktiv", VAL_HOT, -1},
    {90, "Port (1...4)", VAL_HOT, -1},
    {100, "Sensor Adresse", VAL_HOT, -1},
    {215, "Befehl", VAL_HOT, -1},
};
static_assert(std::size(kRs485Columns) == kRs485LastColumn);
static_assert(std::size(kSdi12Columns) == kSdi12LastColumn);

const std::vector<std::string> kRs485Commands = {
    "GetWaterContent!", "GetPermittivity!",  "GetCounts!",
    "GetTemperature!",  "GetSupplyVoltage!", "GetAllMeasurements!",
};
const std::vector<std::string> kSdi12Commands = {"D0!", "M!"};

// The user's own extra commands, one per line; a missing file just means
// none. The file is the user's, so nothing in it is judged or trimmed, but
// only so much of it is taken, with a message, so no file exhausts memory.
std::vector<std::string> read_additional_commands() {
  std::vector<std::string> items;
  FileHandle file(OpenFile(kAdditionalCommandsFile, VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII));
  if (!file.ok()) return items;
  std::size_t bytes = 0;
  std::string line;
  try {
    for (;;) {
      line.clear();
      if (ReadLine(file.get(), &line, kMaxCommandLength) < 0) break;  // end of file or read error
      // A CR inside a line ends the item, as does a NUL of a damaged file.
      line.resize(std::min(line.size(), line.find_first_of(std::string_view("\r\n\0", 3))));
      bytes += line.size() + 1;
      if (bytes > kMaxAdditionalCommandsBytes) {
        error_popup(texts::additional_commands_too_large_title,
                    texts::additional_commands_too_large, kAdditionalCommandsFile,
                    static_cast<int>(kMaxAdditionalCommandsBytes / 1024));
        break;
      }
      items.push_back(line);
    }
  } catch (const std::bad_alloc&) {
    // Out of memory for the list: it ends there, as at a read error.
  } catch (const std::length_error&) {
  }
  return items;
}

void set_up_columns(const ColumnSetup* columns, int count) {
  InsertTableColumns(tab_program, TAB_PROGRAM_TABLE, 1, count, VAL_CELL_STRING);
  for (int c = 1; c <= count; ++c) {
    const ColumnSetup& s = columns[c - 1];
    SetTableColumnAttribute(tab_program, TAB_PROGRAM_TABLE, c, ATTR_COLUMN_WIDTH, s.width);
    SetTableColumnAttribute(tab_program, TAB_PROGRAM_TABLE, c, ATTR_USE_LABEL_TEXT, 1);
    SetTableColumnAttribute(tab_program, TAB_PROGRAM_TABLE, c, ATTR_LABEL_TEXT, s.header);
    SetTableColumnAttribute(tab_program, TAB_PROGRAM_TABLE, c, ATTR_CELL_DEFAULT_MODE,
                            s.defaultMode);
    SetTableColumnAttribute(tab_program, TAB_PROGRAM_TABLE, c, ATTR_HEADER_HIDDEN, 0);
    if (s.maxEntryLength >= 0) {
      SetTableColumnAttribute(tab_program, TAB_PROGRAM_TABLE, c, ATTR_MAX_ENTRY_LENGTH,
                              s.maxEntryLength);
    }
  }
}

void append_rows(int lastColumn, const std::vector<std::string>& commands) {
  for (int row = 1; row <= kTableRows; ++row) {
    InsertTableRows(tab_program, TAB_PROGRAM_TABLE, -1, 1, VAL_CELL_STRING);
    Point step = MakePoint(kStepColumn, row);
    SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, step, std::to_string(row));
    SetTableCellAttribute(tab_program, TAB_PROGRAM_TABLE, step, ATTR_CELL_MODE, VAL_INDICATOR);

    Point activeCell = MakePoint(kActiveColumn, row);
    SetTableCellAttribute(tab_program, TAB_PROGRAM_TABLE, activeCell, ATTR_CELL_TYPE,
                          VAL_CELL_BUTTON);
    SetTableCellAttribute(tab_program, TAB_PROGRAM_TABLE, activeCell, ATTR_CELL_MODE, VAL_HOT);

    bool active = row == 1;
    if (auto text = active_text(active)) {
      SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, activeCell, *text);
    }
    set_measurement_row_state(row, active, lastColumn, RowColouring::KeepActiveCell);

    SetTableCellAttribute(tab_program, TAB_PROGRAM_TABLE, MakePoint(lastColumn, row),
                          ATTR_CELL_TYPE, VAL_CELL_RING);
  }
  // Every row offers the same commands: one list, held once.
  SetTableCellRangeRingItems(tab_program, TAB_PROGRAM_TABLE,
                             MakeRect(1, lastColumn, kTableRows, 1), commands);
}

// ---- live checks ---------------------------------------------------------------

// The background a cell text earns, or nothing to leave the colour as it is.
using CellCheck = std::optional<int> (*)(std::string_view text);

std::optional<int> all_chars_or_empty(std::string_view text, bool (*ok)(char)) {
  return std::all_of(text.begin(), text.end(), ok) ? kGoodCellColour : kBadCellColour;
}

std::optional<int> check_port(std::string_view text) {
  return all_chars_or_empty(text, [](char c) { return c >= '0' && c <= '4'; });
}

std::optional<int> check_hex(std::string_view text) {
  return all_chars_or_empty(text, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  });
}

// An emptied cell keeps its colour.
std::optional<int> check_sdi12_address(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return is_sdi12_address(text) ? kGoodCellColour : kBadCellColour;
}

enum class Layouts { Any, Rs485, Sdi12 };

struct LiveCheckRule {
  int column;
  Layouts layouts;
  CellCheck check;
};

// Chosen by the current logger type, not by the layout the table was built
// in: a loaded configuration changes the type without a rebuild.
constexpr LiveCheckRule kLiveChecks[] = {
    {kFirstEntryColumn, Layouts::Any, check_port},
    {4, Layouts::Rs485, check_hex},
    {5, Layouts::Rs485, check_hex},
    {4, Layouts::Sdi12, check_sdi12_address},
};

bool applies(Layouts layouts, int loggerType) {
  switch (layouts) {
    case Layouts::Any: return true;
    case Layouts::Rs485: return is_rs485_type(loggerType);
    case Layouts::Sdi12: return is_sdi12_type(loggerType);
  }
  return false;
}

void run_live_check() {
  Point cell{};
  if (GetActiveTableCell(tab_program, TAB_PROGRAM_TABLE, &cell) < 0) return;
  int type = logger_type;
  for (const auto& rule : kLiveChecks) {
    if (rule.column != cell.x || !applies(rule.layouts, type)) continue;
    std::string text;
    if (GetTableCellVal(tab_program, TAB_PROGRAM_TABLE, cell, &text) < 0) return;
    if (auto colour = rule.check(text)) {
      SetTableCellAttribute(tab_program, TAB_PROGRAM_TABLE, cell, ATTR_TEXT_BGCOLOR, *colour);
    }
    return;
  }
}

void toggle_row() {
  Point cell{};
  if (GetActiveTableCell(tab_program, TAB_PROGRAM_TABLE, &cell) < 0) return;
  if (cell.x != kActiveColumn) return;
  std::string text;
  if (GetTableCellVal(tab_program, TAB_PROGRAM_TABLE, cell, &text) < 0) return;
  bool nowActive = !is_active_text(text);
  if (auto newText = active_text(nowActive)) {
    SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, cell, *newText);
  }
  set_measurement_row_state(cell.y, nowActive, table_last_column(logger_type));
}

}  // namespace

int table_columns() {
  int n = 0;
  GetNumTableColumns(tab_program, TAB_PROGRAM_TABLE, &n);
  return n;
}

bool is_rs485_type(int loggerType) {
  return loggerType == 1 || loggerType == 3 || loggerType == 4;
}

bool is_sdi12_type(int loggerType) { return loggerType == 2; }

int table_last_column(int loggerType) {
  if (is_rs485_type(loggerType)) return kRs485LastColumn;
  if (is_sdi12_type(loggerType)) return kSdi12LastColumn;
  return 0;
}

bool is_sdi12_address(std::string_view text) {
  if (text.size() != 1) return false;
  char c = text[0];
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '?';
}

bool is_active_text(std::string_view text) {
  return text == texts::active_word.german || text == texts::active_word.english;
}

std::optional<std::string_view> active_text(bool active) {
  return bilingual_text(active ? texts::active_word : texts::inactive_word);
}

void set_measurement_row_state(int row, bool active, int lastColumn, RowColouring colouring) {
  int last = std::min(lastColumn, table_columns());
  if (last < 1) return;
  int colour = active ? kActiveRowColour : kInactiveRowColour;
  if (colouring == RowColouring::WholeRow || last < kActiveColumn) {
    SetTableCellRangeAttribute(tab_program, TAB_PROGRAM_TABLE, MakeRect(row, 1, 1, last),
                               ATTR_TEXT_BGCOLOR, colour);
  } else {
    SetTableCellAttribute(tab_program, TAB_PROGRAM_TABLE, MakePoint(kStepColumn, row),
                          ATTR_TEXT_BGCOLOR, colour);
    if (last > kActiveColumn) {
      SetTableCellRangeAttribute(tab_program, TAB_PROGRAM_TABLE,
                                 MakeRect(row, kActiveColumn + 1, 1, last - kActiveColumn),
                                 ATTR_TEXT_BGCOLOR, colour);
    }
  }
  for (int c = kFirstEntryColumn; c <= last; ++c) {
    SetTableCellAttribute(tab_program, TAB_PROGRAM_TABLE, MakePoint(c, row), ATTR_CELL_MODE,
                          active ? VAL_HOT : VAL_INDICATOR);
  }
}

CTRL_CALLBACK(select_logger_type) {
  if (event != EVENT_COMMIT) return 0;

  int type = 0;
  GetCtrlVal(main_panel, MAINPANEL_LOGGER_TYPE, &type);
  logger_type = type;

  // A rebuild starts from nothing, also for the type already shown.
  DeleteTableRows(tab_program, TAB_PROGRAM_TABLE, 1, -1);
  DeleteTableColumns(tab_program, TAB_PROGRAM_TABLE, 1, -1);

  if (is_rs485_type(type)) {
    set_up_columns(kRs485Columns, kRs485LastColumn);
    // Hidden while 200 rows with their command lists go in, shown once below.
    SetCtrlAttribute(tab_program, TAB_PROGRAM_TABLE, ATTR_VISIBLE, 0);
    std::vector<std::string> commands = kRs485Commands;
    std::vector<std::string> extra = read_additional_commands();
    commands.insert(commands.end(), std::make_move_iterator(extra.begin()),
                    std::make_move_iterator(extra.end()));
    append_rows(kRs485LastColumn, commands);
  } else if (is_sdi12_type(type)) {
    set_up_columns(kSdi12Columns, kSdi12LastColumn);
    append_rows(kSdi12LastColumn, kSdi12Commands);
  }

  SetCtrlAttribute(tab_program, TAB_PROGRAM_TABLE, ATTR_VISIBLE, 1);
  ProcessDrawEvents();
  // The language callback puts the current language's headers and Active
  // words over the ones the build wrote.
  CallCtrlCallback(main_panel, MAINPANEL_LANGUAGE, EVENT_COMMIT, 0, 0, nullptr);
  return 0;
}

CTRL_CALLBACK(logger_table_callback) {
  if (event != EVENT_COMMIT && event != EVENT_VAL_CHANGED) return 0;
  if (event == EVENT_COMMIT) {
    int lang = 0;
    GetCtrlVal(main_panel, MAINPANEL_LANGUAGE, &lang);
    language = lang;
    toggle_row();
  }
  run_live_check();
  return 0;
}
