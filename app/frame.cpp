#include "core/callbacks.h"
#include "core/state.h"
#include "core/texts.h"
#include "memory/flash.h"
#include "platform/ui_model.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "ui/Pendral_V2_6.h"

namespace {

// Exit, by its button or the window's close box: the window's state is kept
// for the next start and the event loop ends; main then stops the timers.
// A failed save still ends the program, but the user learns that the
// settings are not kept.
void leave_program() {
  // The read-out that Exit waits for may be asking the user something: no
  // one answers it any more.
  StopPopupsOfOtherThreads();
  // A read-out on its timer's thread ends first, back at 9600 baud.
  stop_flash_readout_for_exit();
  if (SavePanelState(main_panel, kPanelStateFile, 1) < 0) {
    error_popup(texts::panel_state_not_saved_title, texts::panel_state_not_saved, kPanelStateFile);
  }
  QuitUserInterface(0);
}

}  // namespace

PANEL_CALLBACK(mainpanel_callback) {
  if (event == EVENT_PANEL_SIZING) {
    int width = 0, height = 0;
    GetPanelAttribute(main_panel, ATTR_WIDTH, &width);
    GetPanelAttribute(main_panel, ATTR_HEIGHT, &height);
  }
  if (event == EVENT_CLOSE) leave_program();
  return 0;
}

CTRL_CALLBACK(quit_program) {
  if (event == EVENT_COMMIT) leave_program();
  return 0;
}

CTRL_CALLBACK(enable_debug_messages) {
  if (event == EVENT_COMMIT) {
    int on = 0;
    GetCtrlVal(main_panel, MAINPANEL_DEBUG, &on);
    debug_messages = on;
  }
  return 0;
}

CTRL_CALLBACK(hide_configuration_textbox_panel) {
  if (event == EVENT_COMMIT) HidePanel(textbox_panel);
  return 0;
}

// Runs on the clock timer's thread; reads both switches afresh each tick and
// writes one field at a time, hours first. The three fields of a tick change
// under one hold of the model, so a reader that holds it too (the programming
// run, see time_fields_of_one_tick) never sees two ticks mixed.
int uhrzeit_callback(int, int, int, void*, double*, double*) {
  int hours = 0, minutes = 0, seconds = 0;
  GetSystemTime(&hours, &minutes, &seconds);

  int clockAuto = 0;
  GetCtrlVal(tab_program, TAB_PROGRAM_CLOCK_AUTO, &clockAuto);
  if (clockAuto) {
    platform::ui::WithModel([&](platform::ui::Model&) {
      SetCtrlVal(tab_program, TAB_PROGRAM_CLOCK_HH, hours);
      SetCtrlVal(tab_program, TAB_PROGRAM_CLOCK_MM, minutes);
      SetCtrlVal(tab_program, TAB_PROGRAM_CLOCK_SS, seconds);
    });
  }
  int startImmediate = 0;
  GetCtrlVal(tab_program, TAB_PROGRAM_START_IMMEDIATE, &startImmediate);
  if (startImmediate && clockAuto) {
    platform::ui::WithModel([&](platform::ui::Model&) {
      SetCtrlVal(tab_program, TAB_PROGRAM_START_HH, hours);
      SetCtrlVal(tab_program, TAB_PROGRAM_START_MM, minutes);
      SetCtrlVal(tab_program, TAB_PROGRAM_START_SS, seconds);
    });
  }
  return 0;
}
