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
// owner only. A load reads the whole file first, up to a bound, and sets
// nothing unless all of it fits the form.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <iterator>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/callbacks.h"
#include "core/state.h"
#include "core/texts.h"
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

// A configuration of 200 rows with long commands stays well under 1 MiB. A
// larger file is something else (any "*.log"), and reading it whole would
// cost the window its time and the program its memory.
constexpr int kLargestFile = 16 << 20;
// What the form can take: a text as long as the longest any field or cell
// holds, and a line as long as saving writes with six such cells. A file
// with more than that was not written from this form and cannot be loaded
// into it unchanged.
constexpr int kLongestText = kLongestEntryText;
constexpr std::size_t kLongestLine = 6 * std::size_t{kLongestText} + 5;

int table_rows() {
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
    case Value::RowCount: return std::to_string(table_rows());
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
  // A folder that takes no new file gets the file written in place, so a
  // failure cannot promise the older file any more.
  const bool in_place = WritesInPlace(file.get());
  bool written = true;
  int rows = 0;
  for (int line = 1; line <= kKeyLineCount && written; ++line) {
    const KeyLine& k = key_line_at(line);
    std::string value = saved_value(k);
    if (k.value == Value::RowCount) rows = table_rows();
    written = write_line(file.get(), std::string(k.key) + "=" + value);
  }
  int fields = table_last_column(logger_type);
  for (int row = 1; row <= rows && fields > 0 && written; ++row) {
    written = write_line(file.get(), table_row_line(row, fields));
  }
  // Only a file whose every line was written replaces the old one.
  if (!written || file.Close() < 0) {
    error_popup(texts::configuration_file_title, in_place
                                                     ? texts::configuration_file_not_saved_in_place
                                                     : texts::configuration_file_not_saved);
  }
}

// ---- loading -------------------------------------------------------------------

// The next line of the text without its line end (LF, or CR LF as saving
// writes it), or nothing once the text is used up.
std::optional<std::string_view> next_line(std::string_view* rest) {
  if (rest->empty()) return std::nullopt;
  std::size_t end = rest->find('\n');
  std::string_view line = rest->substr(0, end);
  rest->remove_prefix(end == std::string_view::npos ? rest->size() : end + 1);
  if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  return line;
}

// Finds the first key of the list that occurs anywhere in a text, letter
// case ignored, in one pass over the text: a large file that is no
// configuration is read through in a moment, not searched once per key.
class KeyFinder {
 public:
  KeyFinder() {
    static_assert(kKeyLineCount <= 32, "one bit per key");
    for (int i = 0; i < kKeyLineCount; ++i) {
      for (char c : kKeyLines[i].key) folded_[i].push_back(static_cast<char>(fold(c)));
      // Every key has two characters at least; a place whose first two
      // characters begin no key is passed by after two table look-ups.
      first_[fold(kKeyLines[i].key[0])] |= 1u << i;
      second_[fold(kKeyLines[i].key[1])] |= 1u << i;
    }
  }

  const KeyLine* find(std::string_view text) const {
    std::uint32_t found = 0;
    for (std::size_t at = 0; at + 1 < text.size() && !(found & 1u); ++at) {
      std::uint32_t candidates = first_[fold(text[at])] & second_[fold(text[at + 1])] & ~found;
      for (; candidates != 0; candidates &= candidates - 1) {
        int i = std::countr_zero(candidates);
        if (folded_at(text, at, folded_[i])) found |= 1u << i;
      }
    }
    return found ? &kKeyLines[std::countr_zero(found)] : nullptr;
  }

 private:
  static constexpr std::array<unsigned char, 256> kFolded = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
      table[static_cast<std::size_t>(c)] = platform::text::FoldCase(static_cast<unsigned char>(c));
    }
    return table;
  }();
  static unsigned char fold(char c) { return kFolded[static_cast<unsigned char>(c)]; }
  static bool folded_at(std::string_view text, std::size_t at, std::string_view key) {
    if (text.size() - at < key.size()) return false;
    for (std::size_t k = 0; k < key.size(); ++k) {
      if (fold(text[at + k]) != static_cast<unsigned char>(key[k])) return false;
    }
    return true;
  }

  std::array<std::string, kKeyLineCount> folded_;
  std::array<std::uint32_t, 256> first_{};
  std::array<std::uint32_t, 256> second_{};
};

// The key of a key line, or nothing for a line that holds none. Only the text
// before the line's first "=" (the whole line when it has none) names the
// key, so that a key word inside a value (an APN "internet.interval.de", a
// station "Pegel Interval 3") cannot take the line over and lose its text.
const KeyLine* find_key(std::string_view line) {
  static const KeyFinder finder;
  return finder.find(line.substr(0, line.find('=')));
}

std::optional<int> integer_value(std::string_view line) {
  std::string key;
  int value = 0;
  if (Scan(line, kIntegerValue, &key, &value) != 2) return std::nullopt;
  return value;
}

std::optional<std::string> text_value(std::string_view line) {
  std::string key, text;
  if (Scan(line, kTextValue, &key, &text) != 2) return std::nullopt;
  return text;
}

// Types 3 and 4 share the RS-485 layout with 1.
int loaded_logger_type(int value) { return (value == 3 || value == 4) ? 1 : value; }

// Sets what a key line names. A value that is no decimal integer where one
// belongs changes nothing.
void apply_key_line(const KeyLine& k, std::string_view line) {
  if (k.value == Value::Text) {
    if (auto text = text_value(line)) SetCtrlVal(*k.panel, k.control, *text);
    return;
  }
  // The counts steer the reading of the rows and set no control.
  if (k.value == Value::RowCount || k.value == Value::ColumnCount) return;
  std::optional<int> value = integer_value(line);
  if (!value) return;
  switch (k.value) {
    case Value::Number:
      SetCtrlVal(*k.panel, k.control, *value);
      break;
    case Value::Pair:
      radio_pair(k.control, k.partner, *value != 0);
      break;
    case Value::LoggerType:
      // The table is not rebuilt: the rows that follow go into the table as
      // it stands.
      logger_type = loaded_logger_type(*value);
      SetCtrlVal(main_panel, MAINPANEL_LOGGER_TYPE, logger_type.load());
      break;
    case Value::GsmSwitch:
      SetCtrlVal(tab_gsm, TAB_GSM_ENABLE, *value);
      CallCtrlCallback(tab_gsm, TAB_GSM_ENABLE, EVENT_COMMIT, 0, 0, nullptr);
      break;
    case Value::Text:
    case Value::RowCount:
    case Value::ColumnCount: break;
  }
}

// A row line's fields, as many as the layout has; a line with fewer fields
// leaves the missing ones empty, and the last field takes the rest.
using RowFields = std::array<std::string, 6>;

RowFields split_row(std::string_view line, int fields) {
  RowFields f;
  if (fields == 6) {
    Scan(line, kSixFields, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
  } else {
    Scan(line, kFiveFields, &f[0], &f[1], &f[2], &f[3], &f[4]);
  }
  return f;
}

// One row into the table by column position, never beyond the table's own
// columns; the row takes the state its Active field names.
void apply_table_row(int row, const RowFields& f, int fields) {
  int columns = std::min(fields, table_columns());
  for (int column = 1; column <= columns; ++column) {
    SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, MakePoint(column, row), f[column - 1]);
  }
  set_measurement_row_state(row, is_active_text(f[1]), fields);
}

// The table stays hidden while its rows are written, and is shown again on
// every way out.
class TableHidden {
 public:
  TableHidden() { SetCtrlAttribute(tab_program, TAB_PROGRAM_TABLE, ATTR_VISIBLE, 0); }
  ~TableHidden() { SetCtrlAttribute(tab_program, TAB_PROGRAM_TABLE, ATTR_VISIBLE, 1); }
  TableHidden(const TableHidden&) = delete;
  TableHidden& operator=(const TableHidden&) = delete;
};

bool longer_than_the_form_takes(const std::optional<std::string>& text) {
  return text && text->size() > static_cast<std::size_t>(kLongestText);
}

enum class Pass { Check, Apply };

// Goes through the file's lines as loading reads them: key lines, and after
// the column count as many row lines as the row count says, in the form the
// logger type has at that point (perhaps set by a line of the same file).
// Lines for rows the table does not have are read and change nothing.
// The check changes nothing and gives the number of the first line that
// holds more than the form can take, or 0 when the whole file fits; only
// then does the apply set what the lines name, so a file that cannot be
// loaded leaves everything as it was.
int read_configuration(std::string_view text, Pass pass) {
  const bool apply = pass == Pass::Apply;
  int type = logger_type;
  int rowCount = 0;
  const int tableRows = table_rows();
  int number = 0;
  while (auto line = next_line(&text)) {
    ++number;
    if (line->size() > kLongestLine) return number;
    const KeyLine* k = find_key(*line);
    if (!k) continue;
    if (k->value == Value::Text && longer_than_the_form_takes(text_value(*line))) return number;
    if (apply) apply_key_line(*k, *line);
    if (k->value == Value::LoggerType) {
      if (auto value = integer_value(*line)) type = loaded_logger_type(*value);
    } else if (k->value == Value::RowCount) {
      if (auto value = integer_value(*line)) rowCount = *value;
    }
    if (k->value != Value::ColumnCount) continue;

    const int fields = table_last_column(type);
    std::optional<TableHidden> hidden;
    if (apply) hidden.emplace();
    for (int row = 1; fields > 0 && row <= rowCount; ++row) {
      auto rowLine = next_line(&text);
      if (!rowLine) break;
      ++number;
      if (rowLine->size() > kLongestLine) return number;
      if (row > tableRows) continue;
      RowFields f = split_row(*rowLine, fields);
      for (const std::string& field : f) {
        if (field.size() > static_cast<std::size_t>(kLongestText)) return number;
      }
      if (apply) apply_table_row(row, f, fields);
    }
  }
  return 0;
}

void load_configuration(const std::string& path) {
  FileHandle file(OpenFile(path, VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII));
  if (!file.ok()) {
    error_popup(texts::configuration_file_title, texts::configuration_file_not_opened);
    return;
  }
  try {
    std::string text;
    // One byte more than the bound tells a larger file from one of the bound.
    int read = ReadFile(file.get(), &text, kLargestFile + 1);
    file.Close();
    if (read < 0) {
      error_popup(texts::configuration_file_title, texts::configuration_file_not_opened);
      return;
    }
    if (read > kLargestFile) {
      error_popup(texts::configuration_file_title, texts::configuration_file_too_large,
                  kLargestFile >> 20);
      return;
    }
    if (int line = read_configuration(text, Pass::Check)) {
      error_popup(texts::configuration_file_title, texts::configuration_file_line_too_long,
                  line, kLongestText);
      return;
    }
    read_configuration(text, Pass::Apply);
  } catch (const std::bad_alloc&) {
    // No memory for the file: told as a file that cannot be read, and the
    // user's unsaved table stays.
    error_popup(texts::configuration_file_title, texts::configuration_file_not_opened);
  } catch (const std::length_error&) {
    error_popup(texts::configuration_file_title, texts::configuration_file_not_opened);
  }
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
