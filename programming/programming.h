// Programming a logger: the pieces the programming run shares with the table
// check, the command list and the read-backs. Everything here runs on the main
// thread inside an operation that holds the line; the callbacks themselves are
// declared in core/callbacks.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "programming/measurement_table.h"

struct BilingualText;

// ---- the log window --------------------------------------------------------------

// Shows the log window with the operation's first line in place of what it
// held, turns the status display busy, and paints both before the first
// request goes out.
void open_operation_log(const BilingualText& heading, const BilingualText& busy);

// ---- one exchange --------------------------------------------------------------

// Sends the request (kept in command_buffer, as the trace and the read-backs
// look at it there) and waits for its reply in receive_buffer. False when
// the link failed; the reply is then not judged.
bool exchange_request(std::string request);

// ---- judging the logger's reply ----------------------------------------------
// The reply of the last exchange as reply_text() (link/link.h) gives it.
// Every comparison is case-sensitive.

// The whole reply is the expected text.
bool reply_equals(std::string_view expected);
// The expected text occurs somewhere in the reply.
bool reply_contains(std::string_view expected);
// The reply occurs inside the request just sent. An empty reply occurs
// nowhere: a logger that answers nothing has confirmed nothing.
bool reply_within_request(std::string_view request);

// ---- the measurement table as the run sees it -----------------------------------

// The text of a cell, or the empty text for a cell the table does not have.
std::string table_cell_text(int column, int row);
// Active by its Active word in either language; a logger type without a
// table layout has no active rows, whatever its table still shows.
bool table_row_is_active(int row, int loggerType);

// Judges every checked cell of every active row, colours it white or red,
// and shows the table popup when one was bad. True when all were good.
bool check_measurement_table();

// ---- the command list ------------------------------------------------------------

// One "SetCommandList!" entry that send_command_list sends for an active
// table row.
struct CommandListEntry {
  int row;              // the table row it comes from
  int number;           // its place in the logger's list, 2 upwards
  std::string request;  // the whole request text
};

// The entries of the active rows in the layout of the logger type, numbered
// from 2 in row order, after the time-stamp entry. Reads the table; sends
// nothing.
std::vector<CommandListEntry> command_list_entries(int loggerType);

// The command list's part of the programming run: the time-stamp entry, the
// entries, the save, each logged. 0 when all succeeded, else the failure
// number the run shows: 4 (the time stamp), 5 (an entry), 6 (the save). The
// first form sends the entries of the table as it stands now.
int send_command_list();
int send_command_list(const std::vector<CommandListEntry>& entries);

// ---- the clock fields ---------------------------------------------------------------

struct TimeOfDay {
  int hours = 0, minutes = 0, seconds = 0;
  bool operator==(const TimeOfDay&) const = default;
};

// Hours, minutes and seconds from three fields of TAB_PROGRAM as one tick of
// the clock left them, never two ticks' fields mixed.
TimeOfDay time_fields_of_one_tick(int hoursField, int minutesField, int secondsField);
