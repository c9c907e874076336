/*
 * Defines the shared state declared in core/state.h with its start values, and the three status
 * helpers. Each helper sets the main panel's LED colour and status text together. They write to
 * main_panel, so they are meant to run after start-up has set that handle.
 */
#include "core/state.h"

#include "platform/userint.h"
#include "ui/Pendral_V2_6.h"

// Starting at 3 makes every bilingual helper show nothing until the language is first set.
std::atomic<int> language{3};
std::atomic<int> logger_type{5};
std::atomic<int> debug_messages{0};
std::atomic<int> com_port{0};
std::atomic<int> link_status{0};
std::atomic<int> readout_logger_kind{0};

std::string receive_buffer;
std::string command_buffer;
std::string text_buffer;

int main_panel = 0, preview_panel = 0, textbox_panel = 0;
int tab_program = 0, tab_gsm = 0, tab_misc = 0, tab_readout = 0, tab_sensor = 0;
int clock_timer = -1, readout_timer = -1;

void status_idle() {
  SetCtrlAttribute(main_panel, MAINPANEL_STATUS_LED, ATTR_ON_COLOR, VAL_GRAY);
  SetCtrlVal(main_panel, MAINPANEL_STATUS_TEXT, "");
}

void status_ok(const char* text) {
  SetCtrlAttribute(main_panel, MAINPANEL_STATUS_LED, ATTR_ON_COLOR, VAL_GREEN);
  SetCtrlVal(main_panel, MAINPANEL_STATUS_TEXT, text);
}

void status_error() {
  SetCtrlAttribute(main_panel, MAINPANEL_STATUS_LED, ATTR_ON_COLOR, VAL_RED);
  SetCtrlVal(main_panel, MAINPANEL_STATUS_TEXT, "Error!");
}
