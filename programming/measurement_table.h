// The measurement table on the program tab: its layouts and the two states a
// row can be in. The table itself is built by select_logger_type and edited
// through logger_table_callback (core/callbacks.h).
#pragma once

#include <optional>
#include <string_view>

#include "platform/userint.h"

// ---- the table's layout: every file that reads or writes the table takes it
// from here ---------------------------------------------------------------------

inline constexpr int kTableRows = 200;
// Every row starts with its Step number and its Active button cell; the
// entries the user types follow from kFirstEntryColumn to the layout's last
// column.
inline constexpr int kStepColumn = 1;
inline constexpr int kActiveColumn = 2;
inline constexpr int kFirstEntryColumn = 3;
inline constexpr int kRs485LastColumn = 6;  // port, family ID, address, command
inline constexpr int kSdi12LastColumn = 5;  // port, address, command

// A row's background by its state, and a checked cell's by its verdict.
inline constexpr int kActiveRowColour = VAL_WHITE;
inline constexpr int kInactiveRowColour = VAL_LT_GRAY;
inline constexpr int kGoodCellColour = VAL_WHITE;
inline constexpr int kBadCellColour = VAL_RED;

// The columns the table has now: 0 before its first build.
int table_columns();

// The RS-485 loggers (types 1, 3 and 4) and the SDI-12 logger (type 2); any
// other type has no table.
bool is_rs485_type(int loggerType);
bool is_sdi12_type(int loggerType);

// The last column of the layout that a logger type gives: kRs485LastColumn
// for the types 1, 3, 4, kSdi12LastColumn for type 2, 0 for any other (no
// table).
int table_last_column(int loggerType);

// An SDI-12 address: exactly one character, a digit, an ASCII letter or "?".
bool is_sdi12_address(std::string_view text);

// A row counts as active when its Active text is either language's "yes".
bool is_active_text(std::string_view text);

// The Active text of a state in the current language, or nothing when the
// language is neither German nor English (the cell's text then stays).
std::optional<std::string_view> active_text(bool active);

enum class RowColouring {
  WholeRow,        // columns 1 to the last, the Active cell included
  KeepActiveCell,  // the Active cell keeps its background (the build)
};

// Gives a row the background and edit modes of a state: white and editable
// for an active row, light grey and read-only for an inactive one, the modes
// on kFirstEntryColumn to lastColumn. The Step and Active cells keep their modes, and
// the Active text is left to the caller. Columns beyond the table's own are
// skipped, so a row of a table built for a narrower layout still ends up in
// one consistent state. lastColumn 0 changes nothing.
void set_measurement_row_state(int row, bool active, int lastColumn,
                               RowColouring colouring = RowColouring::WholeRow);
