// The application's callbacks by name: the resource file binds a control or
// panel to a name, and loading a panel looks the name up here.
//
// Threads: safe on any thread.
#pragma once

#include <cstddef>
#include <string>

#include "platform/userint.h"

namespace platform::ui {

struct NamedCallback {
  const char* name;
  CtrlCallbackPtr control;
  PanelCallbackPtr panel;
};
// Adds the table's entries; a name registered again takes the later entry.
void RegisterCallbacks(const NamedCallback* table, std::size_t count);
// The callback of that name, or nullptr when none is registered.
CtrlCallbackPtr FindControlCallback(const std::string& name);
PanelCallbackPtr FindPanelCallback(const std::string& name);

}  // namespace platform::ui
