/*
 * Gives the memory page's callbacks by name: one table, built once on first call and returned by
 * reference for the rest of the run. Every entry fills one callback slot and leaves the other
 * null; preview_panel_callback alone fills the third slot instead of the second.
 */
#include "core/callbacks.h"

const std::vector<NamedCallback>& MemoryCallbacks() {
  static const std::vector<NamedCallback> table = {
      {"read_battery_voltage", read_battery_voltage, nullptr},
      {"read_firmware_version", read_firmware_version, nullptr},
      {"read_serial_number_from_logger", read_serial_number_from_logger, nullptr},
      {"read_IDN_from_logger", read_IDN_from_logger, nullptr},
      {"program_IDN_into_logger", program_IDN_into_logger, nullptr},
      {"read_FlashStatus_from_logger", read_FlashStatus_from_logger, nullptr},
      {"clear_flash_memory_in_logger", clear_flash_memory_in_logger, nullptr},
      {"read_all_data_from_logger_flash", read_all_data_from_logger_flash, nullptr},
      {"save_logger_flash_content_to_textfile", save_logger_flash_content_to_textfile, nullptr},
      {"show_preview_panel", show_preview_panel, nullptr},
      {"hide_preview_panel", hide_preview_panel, nullptr},
      {"select_formatierung", select_formatierung, nullptr},
      {"preview_panel_callback", nullptr, preview_panel_callback},
      {"export_data_to_excel", export_data_to_excel, nullptr},
  };
  return table;
}
