// The command list the logger works through after each wake-up: a fixed
// time-stamp entry, one entry per active table row, then a save request that
// makes the written entries the logger's list.
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/state.h"
#include "core/texts.h"
#include "link/link.h"
#include "platform/formatio.h"
#include "programming/measurement_table.h"
#include "programming/programming.h"

namespace {

constexpr int kErrorTimestamp = 4;
constexpr int kErrorEntries = 5;
constexpr int kErrorSave = 6;

constexpr std::string_view kSetCommandList = "SetCommandList!";
constexpr std::string_view kTimestampEntry = "SetCommandList!1,GetTimestamp!";

// The table check has let only cells through that start with a number in
// range, so the value read here is the one the check judged.
unsigned hex_cell_value(const std::string& text) {
  int value = 0;
  Scan(text, "%s>%x", &value);
  return static_cast<std::uint32_t>(value);
}

std::string rs485_entry(int row) {
  char family[16], address[16];
  std::snprintf(family, sizeof family, "%02X", hex_cell_value(table_cell_text(4, row)));
  std::snprintf(address, sizeof address, "%06X", hex_cell_value(table_cell_text(5, row)));
  return table_cell_text(3, row) + "," + family + "," + address + "," + table_cell_text(6, row);
}

std::string sdi12_entry(int row) {
  return table_cell_text(3, row) + "," + table_cell_text(4, row) + "," + table_cell_text(5, row);
}

}  // namespace

std::vector<CommandListEntry> command_list_entries(int loggerType) {
  std::vector<CommandListEntry> entries;
  if (!is_rs485_type(loggerType) && !is_sdi12_type(loggerType)) return entries;
  int number = 1;
  for (int row = 1; row <= kTableRows; ++row) {
    if (!table_row_is_active(row, loggerType)) continue;
    ++number;
    std::string entry = is_rs485_type(loggerType) ? rs485_entry(row) : sdi12_entry(row);
    entries.push_back(
        {row, number, std::string(kSetCommandList) + std::to_string(number) + "," + entry});
  }
  return entries;
}

int send_command_list() { return send_command_list(command_list_entries(logger_type)); }

int send_command_list(const std::vector<CommandListEntry>& entries) {
  log_append(texts::step_timestamp);
  if (!exchange_request(std::string(kTimestampEntry)) || !reply_contains("GetTimestamp")) {
    log_append(texts::step_error);
    return kErrorTimestamp;
  }
  log_append(texts::step_ok);

  // A failed entry does not stop the ones after it: the user sees every
  // entry's outcome, and the list is not saved.
  int last = 1;
  bool entryFailed = false;
  for (const CommandListEntry& entry : entries) {
    log_append(texts::step_command_entry, entry.number - 1);
    last = entry.number;
    bool ok = exchange_request(entry.request) && reply_within_request(command_buffer);
    log_append(ok ? texts::step_ok : texts::step_error);
    entryFailed = entryFailed || !ok;
  }
  if (entryFailed) return kErrorEntries;

  log_append(texts::step_command_save);
  // Any reply confirms the save; only a failed exchange does not.
  if (!exchange_request(std::string(kSetCommandList) + std::to_string(last + 1))) {
    log_append(texts::step_error);
    return kErrorSave;
  }
  log_append(texts::step_ok);
  return 0;
}
