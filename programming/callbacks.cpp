#include "app/callbacks.h"

const std::vector<NamedCallback>& ProgrammingCallbacks() {
  static const std::vector<NamedCallback> table = {
      {"select_logger_type", select_logger_type, nullptr},
      {"logger_table_callback", logger_table_callback, nullptr},
  };
  return table;
}
