// The program's window as a user meets it: controls found by their resource
// names, the user's actions on them, and the checks of what they show.
// Everything here runs on the program's main thread (the runner posts it
// there), where the front end turns real clicks and keys into events too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui_model.h"
#include "platform/userint.h"
#include "tests/scenario/script.h"

namespace scenario {

struct Control {
  std::string name;
  int panel = 0;
  int id = 0;
  platform::ui::Kind kind = platform::ui::Kind::TextMsg;
  bool is_double = false;
  int window = 0;  // the top-level panel that shows it (a tab page's main panel)
};

// Throws Failure when no control has the name.
Control FindControl(const std::string& name);

// The user's actions, each with the events a front end sends for it. Each
// throws Failure where a user could not act: a control dimmed or hidden or
// in a window not shown, an indicator, a read-only cell, a button pressed
// that is no button, a ring item that the ring does not hold.
void UserSet(const Control& c, const std::string& value);            // enter and commit
void UserPressButton(const Control& c);
void UserSetCell(const Control& table, Point cell, const std::string& text);  // type or choose
void UserPressCell(const Control& table, Point cell);                // a button cell

// A check of what the window shows, for "expect" and for "wait until/while".
struct WindowCheck {
  const char* name;
  const char* syntax;  // for the help text
  const char* help;
  std::size_t arguments;
  bool more_allowed;  // the last argument may repeat (no time-out can follow it)
  // Empty when the window shows what the arguments say; else what it shows.
  // Throws Failure when the arguments name nothing.
  std::string (*mismatch)(const Words& arguments);
};
const std::vector<WindowCheck>& WindowChecks();
const WindowCheck* FindWindowCheck(std::string_view name);

}  // namespace scenario
