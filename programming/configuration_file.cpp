// The configuration file: a whole logger configuration as the tool shows it
// (the GSM modem's settings, the program tab's settings and the measurement
// table), saved to and loaded from a "*.log" file that the user names.
// Neither operation talks to the logger; a loaded configuration reaches one
// only through a later programming run.
//
// The format is the one the earlier Windows tool wrote and read, byte for
// byte, so files travel both ways: Windows-1252 text with CR LF line ends, no
// header. Lines 1 to 26 are "key=value" lines, then one line per table row,
// its cells joined by ",". The file carries the modem PIN and both passwords
// in the clear, as the logger needs them, so it is written readable by its
// owner only.
#include <algorithm>
#include <climits>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "app/callbacks.h"
#include "app/state.h"
#include "app/texts.h"
#include "platform/encoding.h"
#include "platform/formatio.h"
#include "platform/userint.h"
#include "programming/measurement_table.h"
#include "programming/radio_pairs.h"
#include "ui/Pendral_V2_6.h"

namespace {

enum class Value {
  Number,       // an integer control, written with "%d"
  Text,         // a text control, as typed
  Pair,         // a radio pair, as its first button's 1 or 0
  LoggerType,   // the logger-type selector, together with logger_type
  GsmSwitch,    // the modem's enable switch, which dims or undims its settings
  RowCount,     // the table's rows: how many row lines follow the column count
  ColumnCount,  // the table's columns; the row lines follow this line
};

struct KeyLine {
  std::string_view key;
  int line;  // where saving writes it, 1 to 26
  Value value;
  const int* panel;
  int control;
  int partner;  // a pair's second button
};

// In the order in which loading tries them; the first one found decides, so
// "Interval_minutes" stands before "Interval".
constexpr KeyLine kKeyLines[] = {
    {"LoggerType", 12, Value::LoggerType, &main_panel, MAINPANEL_LOGGER_TYPE, 0},
    {"Interval_minutes", 14, Value::Number, &tab_program, TAB_PROGRAM_INTERVAL_MIN, 0},
    {"Interval", 13, Value::Number, &tab_program, TAB_PROGRAM_INTERVAL_SEC, 0},
    {"Uhrzeit automatisch stellen", 15, Value::Pair, &tab_program, TAB_PROGRAM_CLOCK_AUTO,
     TAB_PROGRAM_CLOCK_MANUAL},
    {"Uhrzeit hh", 16, Value::Number, &tab_program, TAB_PROGRAM_CLOCK_HH, 0},
    {"Uhrzeit mm", 17, Value::Number, &tab_program, TAB_PROGRAM_CLOCK_MM, 0},
    {"Uhrzeit ss", 18, Value::Number, &tab_program, TAB_PROGRAM_CLOCK_SS, 0},
    {"Sofort Logger starten", 19, Value::Pair, &tab_program, TAB_PROGRAM_START_IMMEDIATE,
     TAB_PROGRAM_START_MANUAL},
    {"Startzeit hh", 20, Value::Number, &tab_program, TAB_PROGRAM_START_HH, 0},
    {"Startzeit mm", 21, Value::Number, &tab_program, TAB_PROGRAM_START_MM, 0},
    {"Startzeit ss", 22, Value::Number, &tab_program, TAB_PROGRAM_START_SS, 0},
    {platform::kW<"Signaltöne aktiv">, 23, Value::Pair, &tab_program, TAB_PROGRAM_BEEP_ON,
     TAB_PROGRAM_BEEP_OFF},
    {"LEDs aktiv", 24, Value::Pair, &tab_program, TAB_PROGRAM_LED_ON, TAB_PROGRAM_LED_OFF},
    {"Enable_GSM_Modem", 1, Value::GsmSwitch, &tab_gsm, TAB_GSM_ENABLE, 0},
    {"Modem_PIN", 2, Value::Text, &tab_gsm, TAB_GSM_PIN, 0},
    {"Modem_APN", 3, Value::Text, &tab_gsm, TAB_GSM_APN, 0},
    {"Modem_USER", 4, Value::Text, &tab_gsm, TAB_GSM_USER, 0},
    {"Modem_Password", 5, Value::Text, &tab_gsm, TAB_GSM_PASSWORD, 0},
    {"Modem_FTP_Server", 6, Value::Text, &tab_gsm, TAB_GSM_FTP_SERVER, 0},
    {"Modem_FTPUN", 7, Value::Text, &tab_gsm, TAB_GSM_FTP_USER, 0},
    {"Modem_FTP_Password", 8, Value::Text, &tab_gsm, TAB_GSM_FTP_PASSWORD, 0},
    {"Modem_FTP_Path", 9, Value::Text, &tab_gsm, TAB_GSM_FTP_PATH, 0},
    {"Modem_Int", 10, Value::Number, &tab_gsm, TAB_GSM_INTERVAL, 0},
    {"Modem_Station_ID", 11, Value::Text, &tab_gsm, TAB_GSM_STATION_ID, 0},
    {"Tabelle Zeilenzahl", 25, Value::RowCount, &tab_program, TAB_PROGRAM_TABLE, 0},
    {"Tabelle Spaltenzahl", 26, Value::ColumnCount, &tab_program, TAB_PROGRAM_TABLE, 0},
};
constexpr int kKeyLineCount = static_cast<int>(std::size(kKeyLines));

constexpr std::string_view kIntegerValue = "%s>%s[xt61]%d";
constexpr std::string_view kTextValue = "%s>%s[xt61]%s";
constexpr std::string_view kSixFields = "%s>%s[xt44]%s[xt44]%s[xt44]%s[xt44]%s[xt44]%s";
constexpr std::string_view kFiveFields = "%s>%s[xt44]%s[xt44]%s[xt44]%s[xt44]%s";

// Lines and cells are as long as their texts: a command from the user's
// additional-commands file, or a text loaded from a file, may be longer than
// the earlier tool's fixed buffers were, and must come back whole.
constexpr int kWholeLine = INT_MAX;

int TableRows() {
  int n = 0;
  GetNumTableRows(tab_program, TAB_PROGRAM_TABLE, &n);
  return n;
}

// ---- saving --------------------------------------------------------------------

std::string saved_value(const KeyLine& k) {
  switch (k.value) {
    case Value::Text: {
      std::string text;
      GetCtrlVal(*k.panel, k.control, &text);
      return text;
    }
    case Value::LoggerType: {
      // The row lines below go by the selector as it stands now.
      int type = 0;
      GetCtrlVal(main_panel, MAINPANEL_LOGGER_TYPE, &type);
      logger_type = type;
      return std::to_string(type);
    }
    case Value::RowCount: return std::to_string(TableRows());
    case Value::ColumnCount: return std::to_string(table_columns());
    case Value::Number:
    case Value::Pair:
    case Value::GsmSwitch: break;
  }
  int value = 0;
  GetCtrlVal(*k.panel, k.control, &value);
  return std::to_string(value);
}

const KeyLine& key_line_at(int line) {
  return *std::find_if(std::begin(kKeyLines), std::end(kKeyLines),
                       [line](const KeyLine& k) { return k.line == line; });
}

// A row's cell texts joined by ","; a cell the table lacks gives an empty field.
std::string table_row_line(int row, int fields) {
  std::string line;
  for (int column = 1; column <= fields; ++column) {
    std::string cell;
    GetTableCellVal(tab_program, TAB_PROGRAM_TABLE, MakePoint(column, row), &cell);
    if (column > 1) line += ',';
    line += cell;
  }
  return line;
}

bool write_line(int file, std::string_view text) {
  return WriteLine(file, text, static_cast<int>(text.size())) >= 0;
}

// Writes the whole file or, on any failure, leaves the one there untouched.
void save_configuration(const std::string& path) {
  FileHandle file(OpenFile(path, VAL_WRITE_ONLY,
                           VAL_TRUNCATE | VAL_WHOLE_OR_NOTHING | VAL_OWNER_ONLY, VAL_ASCII));
  if (!file.ok()) {
    error_popup(texts::configuration_file_title, texts::configuration_file_not_opened);
    return;
  }
  bool written = true;
  int rows = 0;
  for (int line = 1; line <= kKeyLineCount && written; ++line) {
    const KeyLine& k = key_line_at(line);
    std::string value = saved_value(k);
    if (k.value == Value::RowCount) rows = TableRows();
    written = write_line(file.get(), std::string(k.key) + "=" + value);
  }
  int fields = table_last_column(logger_type);
  for (int row = 1; row <= rows && fields > 0 && written; ++row) {
    written = write_line(file.get(), table_row_line(row, fields));
  }
  // Only a file whose every line was written replaces the old one.
  if (!written || file.Close() < 0) {
    error_popup(texts::configuration_file_title, texts::configuration_file_not_saved);
  }
}

// ---- loading -------------------------------------------------------------------

// The key of a key line, or nothing for a line that holds none. Only the text
// before the line's first "=" (the whole line when it has none) names the
// key, so that a key word inside a value (an APN "internet.interval.de", a
// station "Pegel Interval 3") cannot take the line over and lose its text.
const KeyLine* find_key(std::string_view line) {
  std::string_view head = line.substr(0, line.find('='));
  for (const KeyLine& k : kKeyLines) {
    if (FindPattern(head, 0, static_cast<int>(head.size()), k.key, 0, 0) >= 0) return &k;
  }
  return nullptr;
}

// Sets what a key line names. A value that is no decimal integer where one
// belongs changes nothing.
void apply_key_line(const KeyLine& k, std::string_view line, int* rowCount) {
  std::string key;
  if (k.value == Value::Text) {
    std::string text;
    if (Scan(line, kTextValue, &key, &text) == 2) SetCtrlVal(*k.panel, k.control, text);
    return;
  }
  if (k.value == Value::ColumnCount) return;  // only marks where the rows begin
  int value = 0;
  if (Scan(line, kIntegerValue, &key, &value) != 2) return;
  switch (k.value) {
    case Value::Number:
      SetCtrlVal(*k.panel, k.control, value);
      break;
    case Value::Pair:
      radio_pair(k.control, k.partner, value != 0);
      break;
    case Value::LoggerType:
      // Types 3 and 4 share the RS-485 layout with 1. The table is not
      // rebuilt: the rows that follow go into the table as it stands.
      logger_type = (value == 3 || value == 4) ? 1 : value;
      SetCtrlVal(main_panel, MAINPANEL_LOGGER_TYPE, logger_type.load());
      break;
    case Value::GsmSwitch:
      SetCtrlVal(tab_gsm, TAB_GSM_ENABLE, value);
      CallCtrlCallback(tab_gsm, TAB_GSM_ENABLE, EVENT_COMMIT, 0, 0, nullptr);
      break;
    case Value::RowCount:
      *rowCount = value;
      break;
    case Value::Text:
    case Value::ColumnCount: break;
  }
}

// One row line into the table by column position, as many fields as the
// current logger type's layout has, but never beyond the table's own
// columns; the row takes the state its Active field names.
void apply_table_row(int row, std::string_view line, int fields) {
  std::string f[6];
  if (fields == 6) {
    Scan(line, kSixFields, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
  } else {
    Scan(line, kFiveFields, &f[0], &f[1], &f[2], &f[3], &f[4]);
  }
  // A line with fewer fields leaves the missing cells empty.
  int columns = std::min(fields, table_columns());
  for (int column = 1; column <= columns; ++column) {
    SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, MakePoint(column, row), f[column - 1]);
  }
  set_measurement_row_state(row, is_active_text(f[1]), fields);
}

// Reads the row lines that follow the column count; false once the file has
// ended. Lines for rows the table does not have are read and change nothing.
bool apply_table_rows(int file, int rowCount) {
  SetCtrlAttribute(tab_program, TAB_PROGRAM_TABLE, ATTR_VISIBLE, 0);
  int fields = table_last_column(logger_type);
  int tableRows = TableRows();
  bool more = true;
  std::string line;
  for (int row = 1; fields > 0 && row <= rowCount; ++row) {
    if (ReadLine(file, &line, kWholeLine) < 0) {
      more = false;
      break;
    }
    if (row <= tableRows) apply_table_row(row, line, fields);
  }
  SetCtrlAttribute(tab_program, TAB_PROGRAM_TABLE, ATTR_VISIBLE, 1);
  return more;
}

void load_configuration(const std::string& path) {
  FileHandle file(OpenFile(path, VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII));
  if (!file.ok()) {
    error_popup(texts::configuration_file_title, texts::configuration_file_not_opened);
    return;
  }
  int rowCount = 0;
  std::string line;
  // Ends at the end of the file and at a read error alike.
  while (ReadLine(file.get(), &line, kWholeLine) >= 0) {
    const KeyLine* k = find_key(line);
    if (!k) continue;
    apply_key_line(*k, line, &rowCount);
    if (k->value == Value::ColumnCount && !apply_table_rows(file.get(), rowCount)) break;
  }
  file.Close();
}

}  // namespace

CTRL_CALLBACK(Save_LoggerProgram_from_Table_to_File) {
  if (event != EVENT_COMMIT) return 0;
  if (auto path = file_dialog(texts::configuration_file_pattern,
                              texts::configuration_save_dialog_title)) {
    save_configuration(*path);
  }
  return 0;
}

CTRL_CALLBACK(OpenFile_and_load_LoggerProgram_to_Table) {
  if (event != EVENT_COMMIT) return 0;
  if (auto path = file_dialog(texts::configuration_file_pattern,
                              texts::configuration_load_dialog_title)) {
    load_configuration(*path);
  }
  return 0;
}
