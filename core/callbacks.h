// Every callback that the resource file binds by name, by subsystem. A new
// callback is declared here, defined in its subsystem's file, and listed in
// that subsystem's table (XxxCallbacks() in its callbacks.cpp).
#pragma once

#include <vector>

#include "platform/callback_registry.h"

// The arguments are the platform's whole set; most callbacks use only the event.
#define CTRL_CALLBACK(name)                                                          \
  int name([[maybe_unused]] int panel, [[maybe_unused]] int control, int event,     \
           [[maybe_unused]] void* callbackData, [[maybe_unused]] int eventData1,     \
           [[maybe_unused]] int eventData2)
#define PANEL_CALLBACK(name)                                                     \
  int name([[maybe_unused]] int panel, int event, [[maybe_unused]] void* callbackData, \
           [[maybe_unused]] int eventData1, [[maybe_unused]] int eventData2)

using platform::ui::NamedCallback;

// app/
PANEL_CALLBACK(mainpanel_callback);
CTRL_CALLBACK(quit_program);
CTRL_CALLBACK(enable_debug_messages);
CTRL_CALLBACK(hide_configuration_textbox_panel);
CTRL_CALLBACK(select_language);
int uhrzeit_callback(int reserved, int timerId, int event, void* callbackData,
                     double* sinceFirstTick, double* sincePreviousTick);

// programming/
CTRL_CALLBACK(select_logger_type);
CTRL_CALLBACK(logger_table_callback);
CTRL_CALLBACK(select_automatic_time_setting);
CTRL_CALLBACK(select_manual_time_setting);
CTRL_CALLBACK(select_automatic_start_time_for_first_measurement);
CTRL_CALLBACK(select_manual_start_time_for_first_measurement);
CTRL_CALLBACK(select_piepser_on_radio_button_callback);
CTRL_CALLBACK(select_piepser_off_radio_button_callback);
CTRL_CALLBACK(select_LED_on_radio_button_callback);
CTRL_CALLBACK(select_LED_off_radio_button_callback);
CTRL_CALLBACK(enable_GSM_modem);
CTRL_CALLBACK(Save_LoggerProgram_from_Table_to_File);
CTRL_CALLBACK(OpenFile_and_load_LoggerProgram_to_Table);
CTRL_CALLBACK(program_configuration_into_logger);
CTRL_CALLBACK(get_configuration_from_Logger);
CTRL_CALLBACK(get_GSM_configuration_from_Logger);

// memory/
CTRL_CALLBACK(read_battery_voltage);
CTRL_CALLBACK(read_firmware_version);
CTRL_CALLBACK(read_serial_number_from_logger);
CTRL_CALLBACK(read_IDN_from_logger);
CTRL_CALLBACK(program_IDN_into_logger);
CTRL_CALLBACK(read_FlashStatus_from_logger);
CTRL_CALLBACK(clear_flash_memory_in_logger);
CTRL_CALLBACK(read_all_data_from_logger_flash);
// The read-out timer's callback, on the timer's thread: one whole read-out per call.
int read_flash_callback(int reserved, int timerId, int event, void* callbackData,
                        double* sinceFirstTick, double* sincePreviousTick);
CTRL_CALLBACK(save_logger_flash_content_to_textfile);
CTRL_CALLBACK(show_preview_panel);
CTRL_CALLBACK(hide_preview_panel);
CTRL_CALLBACK(select_formatierung);
PANEL_CALLBACK(preview_panel_callback);
CTRL_CALLBACK(export_data_to_excel);

// sensor/
CTRL_CALLBACK(read_serial_number_from_sensor);
CTRL_CALLBACK(read_address_from_sensor);
CTRL_CALLBACK(read_family_ID_from_sensor);
CTRL_CALLBACK(read_firmware_version_from_sensor);
CTRL_CALLBACK(read_IDN_from_sensor);
CTRL_CALLBACK(read_sensor_measurement_values);
CTRL_CALLBACK(program_sensor_address);
CTRL_CALLBACK(program_sensor_family_ID);
CTRL_CALLBACK(program_sensor_IDN);
CTRL_CALLBACK(check_entered_sensor_address);
CTRL_CALLBACK(check_entered_family_ID);

// The tables, one per folder; the program's start-up registers them all
// (RegisterAllCallbacks, app/main.h).
const std::vector<NamedCallback>& AppCallbacks();
const std::vector<NamedCallback>& ProgrammingCallbacks();
const std::vector<NamedCallback>& MemoryCallbacks();
const std::vector<NamedCallback>& SensorCallbacks();
