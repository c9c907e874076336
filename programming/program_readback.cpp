// Reading the measurement program back out of the logger: its command list
// from entry 2 on into the table's rows, and its measurement interval. Entry 1
// is the time stamp that every programming run writes; it has no row.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/callbacks.h"
#include "core/state.h"
#include "core/texts.h"
#include "link/link.h"
#include "platform/formatio.h"
#include "platform/userint.h"
#include "programming/measurement_table.h"
#include "programming/programming.h"
#include "ui/Pendral_V2_6.h"

namespace {

// Entry n goes to row n - 1, so the table's last row takes entry 201. A
// logger that answers beyond it is not asked further: the table cannot show
// more, and the read-back must end however the logger answers.
constexpr int kLastEntry = kTableRows + 1;

void set_cell(int column, int row, std::string_view text) {
  SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, MakePoint(column, row), text);
}

std::string hex_text(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", static_cast<std::uint32_t>(value));
  return text;
}

// The cells from kFirstEntryColumn on that one entry fills, in the table's layout.
// An entry is split as the command list wrote it: port, family and address
// (RS-485) or port and address (SDI-12), then the command. A field that does
// not parse, and every field after it, leaves its cell empty: the next table
// check marks it, rather than a cell showing a value the logger never sent.
std::vector<std::string> entry_cells(std::string_view reply, int columns) {
  int port = 0, family = 0, address = 0;
  std::string sdi12Address, command;
  if (columns == kSdi12LastColumn) {
    int converted = Scan(reply, "%s>%d,%s[xt44]%s", &port, &sdi12Address, &command);
    return {converted >= 1 ? std::to_string(port) : "", converted >= 2 ? sdi12Address : "",
            converted >= 3 ? command : ""};
  }
  int converted = Scan(reply, "%s>%d,%x,%x,%s", &port, &family, &address, &command);
  return {converted >= 1 ? std::to_string(port) : "", converted >= 2 ? hex_text(family) : "",
          converted >= 3 ? hex_text(address) : "", converted >= 4 ? command : ""};
}

void write_entry_row(int row, std::string_view reply, int columns) {
  if (columns != kRs485LastColumn && columns != kSdi12LastColumn) return;
  set_cell(kStepColumn, row, std::to_string(row));
  if (auto word = active_text(true)) set_cell(kActiveColumn, row, *word);
  int column = kFirstEntryColumn;
  for (const std::string& cell : entry_cells(reply, columns)) set_cell(column++, row, cell);
  set_measurement_row_state(row, true, columns);
}

// The rows after the list's last entry become inactive and empty. Colour and
// mode go on as two blocks, and the table stays hidden while up to 200 rows
// are emptied cell by cell, so it redraws once.
void reset_rows_from(int firstRow, int columns) {
  int rows = kTableRows - firstRow + 1;
  bool hasEntries = columns >= kFirstEntryColumn;
  if (rows > 0 && hasEntries) {
    SetTableCellRangeAttribute(tab_program, TAB_PROGRAM_TABLE,
                               MakeRect(firstRow, kStepColumn, rows, columns), ATTR_TEXT_BGCOLOR,
                               kInactiveRowColour);
    SetTableCellRangeAttribute(tab_program, TAB_PROGRAM_TABLE,
                               MakeRect(firstRow, kFirstEntryColumn, rows,
                                        columns - kFirstEntryColumn + 1),
                               ATTR_CELL_MODE, VAL_INDICATOR);
  }
  SetCtrlAttribute(tab_program, TAB_PROGRAM_TABLE, ATTR_VISIBLE, 0);
  for (int row = firstRow; row <= kTableRows && hasEntries; ++row) {
    for (int column = kFirstEntryColumn; column <= columns; ++column) set_cell(column, row, "");
    if (auto word = active_text(false)) set_cell(kActiveColumn, row, *word);
  }
  SetCtrlAttribute(tab_program, TAB_PROGRAM_TABLE, ATTR_VISIBLE, 1);
}

// Reads entries 2 upwards into the rows; false after a link failure.
bool read_command_list(int columns) {
  for (int entry = 2; entry <= kLastEntry; ++entry) {
    log_append(texts::readback_command, entry - 1);
    command_buffer = "GetCommandList!" + std::to_string(entry);
    if (request_exchange(command_buffer) < 0) {
      log_append("Error!\n");
      status_error();
      return false;
    }
    // A reply of no or one character: the list has no such entry.
    if (reply_text().size() <= 1) {
      log_append("End of List! Ok!\n");
      log_append(texts::readback_interval);
      reset_rows_from(entry - 1, columns);
      return true;
    }
    log_append("Ok!\n");
    write_entry_row(entry - 1, reply_text(), columns);
  }
  log_append(texts::readback_interval);
  return true;
}

// The interval in seconds into the minutes and seconds fields; false after a
// link failure or a reply that is no number, which leaves the fields alone.
bool read_measure_interval() {
  int seconds = 0;
  if (request_exchange("GetMeasureInterval!") < 0 || Scan(reply_text(), "%s>%d", &seconds) != 1) {
    log_append("Error!\n");
    status_error();
    return false;
  }
  int minutes = seconds / 60;
  int rest = seconds % 60;
  SetCtrlVal(tab_program, TAB_PROGRAM_INTERVAL_MIN, minutes);
  SetCtrlVal(tab_program, TAB_PROGRAM_INTERVAL_SEC, rest);
  char line[64];
  std::snprintf(line, sizeof line, "%d min. %d sec.   Ok!\n", minutes, rest);
  log_append(line);
  return true;
}

}  // namespace

CTRL_CALLBACK(get_configuration_from_Logger) {
  if (event != EVENT_COMMIT) return 0;
  auto line = port_check();
  if (!line) return 0;

  open_operation_log(texts::readback_started, texts::busy_readback);

  // The layout the table has, whatever logger type is selected now.
  int columns = table_columns();
  bool listRead = read_command_list(columns);
  // The interval is asked for also after a failed list.
  bool intervalRead = read_measure_interval();
  if (listRead && intervalRead) {
    status_ok();
    log_append(texts::readback_succeeded);
  }
  return 0;
}
