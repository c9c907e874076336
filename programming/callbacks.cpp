/*
 * Pairs each programming callback function with a string that spells its name exactly, with
 * nullptr as every entry's third field. All entries sit in one table that is built once and handed
 * out by reference.
 */
#include "core/callbacks.h"

// The reference stays valid for the rest of the program, because it points at a static, so callers
// can keep it without copying the table.
const std::vector<NamedCallback>& ProgrammingCallbacks() {
  // A function-local static is built on the first call only, and C++ guarantees that build happens
  // once even when calls race; later calls reuse it.
  static const std::vector<NamedCallback> table = {
      {"select_logger_type", select_logger_type, nullptr},
      {"logger_table_callback", logger_table_callback, nullptr},
      {"select_automatic_time_setting", select_automatic_time_setting, nullptr},
      {"select_manual_time_setting", select_manual_time_setting, nullptr},
      {"select_automatic_start_time_for_first_measurement",
       select_automatic_start_time_for_first_measurement, nullptr},
      {"select_manual_start_time_for_first_measurement",
       select_manual_start_time_for_first_measurement, nullptr},
      {"select_piepser_on_radio_button_callback", select_piepser_on_radio_button_callback,
       nullptr},
      {"select_piepser_off_radio_button_callback", select_piepser_off_radio_button_callback,
       nullptr},
      {"select_LED_on_radio_button_callback", select_LED_on_radio_button_callback, nullptr},
      {"select_LED_off_radio_button_callback", select_LED_off_radio_button_callback, nullptr},
      {"enable_GSM_modem", enable_GSM_modem, nullptr},
      {"Save_LoggerProgram_from_Table_to_File", Save_LoggerProgram_from_Table_to_File, nullptr},
      {"OpenFile_and_load_LoggerProgram_to_Table", OpenFile_and_load_LoggerProgram_to_Table,
       nullptr},
      {"program_configuration_into_logger", program_configuration_into_logger, nullptr},
      {"get_configuration_from_Logger", get_configuration_from_Logger, nullptr},
      {"get_GSM_configuration_from_Logger", get_GSM_configuration_from_Logger, nullptr},
  };
  return table;
}
