/*
 * Keeps each pair of option buttons on the program tab exclusive: every commit callback below
 * passes its own button and its partner to press, which calls radio_pair to switch the pressed one
 * on and the partner off.
 */
#include "programming/radio_pairs.h"

#include "core/callbacks.h"
#include "core/state.h"
#include "platform/userint.h"
#include "ui/Pendral_V2_6.h"

void radio_pair(int first, int partner, bool firstOn) {
  // Both controls are always set, the partner to the opposite value, so the pair ends with exactly
  // one on; firstOn false switches the partner on instead.
  SetCtrlVal(tab_program, first, firstOn ? 1 : 0);
  SetCtrlVal(tab_program, partner, firstOn ? 0 : 1);
}

namespace {

// The pressed button on, its partner off; the pair lives on the program tab
// whatever panel the event names.
int press(int event, int pressed, int partner) {
  // Any event other than a commit returns 0 and leaves both buttons as they were.
  if (event == EVENT_COMMIT) radio_pair(pressed, partner, true);
  return 0;
}

}  // namespace

CTRL_CALLBACK(select_automatic_time_setting) {
  // Argument order decides which button ends up on: the first one named.
  return press(event, TAB_PROGRAM_CLOCK_AUTO, TAB_PROGRAM_CLOCK_MANUAL);
}

CTRL_CALLBACK(select_manual_time_setting) {
  return press(event, TAB_PROGRAM_CLOCK_MANUAL, TAB_PROGRAM_CLOCK_AUTO);
}

CTRL_CALLBACK(select_automatic_start_time_for_first_measurement) {
  return press(event, TAB_PROGRAM_START_IMMEDIATE, TAB_PROGRAM_START_MANUAL);
}

CTRL_CALLBACK(select_manual_start_time_for_first_measurement) {
  return press(event, TAB_PROGRAM_START_MANUAL, TAB_PROGRAM_START_IMMEDIATE);
}

CTRL_CALLBACK(select_piepser_on_radio_button_callback) {
  return press(event, TAB_PROGRAM_BEEP_ON, TAB_PROGRAM_BEEP_OFF);
}

CTRL_CALLBACK(select_piepser_off_radio_button_callback) {
  return press(event, TAB_PROGRAM_BEEP_OFF, TAB_PROGRAM_BEEP_ON);
}

CTRL_CALLBACK(select_LED_on_radio_button_callback) {
  return press(event, TAB_PROGRAM_LED_ON, TAB_PROGRAM_LED_OFF);
}

CTRL_CALLBACK(select_LED_off_radio_button_callback) {
  return press(event, TAB_PROGRAM_LED_OFF, TAB_PROGRAM_LED_ON);
}
