// The table check before programming: every checked cell of every active row
// is judged again as the logger will read it, and coloured white or red. It
// differs from the live colouring while typing: an empty cell is bad here,
// and a number is read from the start of the text.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/state.h"
#include "core/texts.h"
#include "platform/formatio.h"
#include "platform/userint.h"
#include "programming/measurement_table.h"
#include "programming/programming.h"
#include "ui/Pendral_V2_6.h"

namespace {

constexpr int kPortColumn = kFirstEntryColumn;

// A number read from the start of the text the way "%d" or "%x" reads it,
// below the bound when taken as an unsigned 32-bit number; an empty text and
// a text with no number at its start are bad.
bool number_below(std::string_view text, const char* format, std::uint32_t bound) {
  int value = 0;
  if (Scan(text, format, &value) != 1) return false;
  return static_cast<std::uint32_t>(value) < bound;
}

bool good_port(std::string_view text) { return number_below(text, "%s>%d", 5); }
bool good_family(std::string_view text) { return number_below(text, "%s>%x", 0x100); }
bool good_rs485_address(std::string_view text) { return number_below(text, "%s>%x", 0x1000000); }

struct CellRule {
  int column;
  bool (*good)(std::string_view text);
};

constexpr CellRule kRs485Rules[] = {
    {kPortColumn, good_port}, {4, good_family}, {5, good_rs485_address}};
constexpr CellRule kSdi12Rules[] = {{kPortColumn, good_port}, {4, is_sdi12_address}};

}  // namespace

std::string table_cell_text(int column, int row) {
  std::string text;
  if (GetTableCellVal(tab_program, TAB_PROGRAM_TABLE, MakePoint(column, row), &text) < 0) {
    return {};
  }
  return text;
}

bool table_row_is_active(int row, int loggerType) {
  return table_last_column(loggerType) > 0 && is_active_text(table_cell_text(kActiveColumn, row));
}

bool check_measurement_table() {
  int type = logger_type;
  std::span<const CellRule> rules;
  if (is_rs485_type(type)) rules = kRs485Rules;
  else if (is_sdi12_type(type)) rules = kSdi12Rules;

  bool allGood = true;
  for (int row = 1; row <= kTableRows && !rules.empty(); ++row) {
    if (!table_row_is_active(row, type)) continue;
    // Every cell is judged and coloured, so all bad cells show at once.
    for (const CellRule& rule : rules) {
      bool good = rule.good(table_cell_text(rule.column, row));
      SetTableCellAttribute(tab_program, TAB_PROGRAM_TABLE, MakePoint(rule.column, row),
                            ATTR_TEXT_BGCOLOR, good ? kGoodCellColour : kBadCellColour);
      allGood = allGood && good;
    }
  }
  if (!allGood) error_popup(texts::table_check_title, texts::table_check_failed);
  return allGood;
}
