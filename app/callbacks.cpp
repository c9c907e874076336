/*
 * Lists the app's panel and control callbacks by name, then hands this table, with the
 * programming, memory and sensor tables, to the platform registry as pointer and count.
 */
#include "app/main.h"
#include "core/callbacks.h"
#include "platform/callback_registry.h"

const std::vector<NamedCallback>& AppCallbacks() {
  // Built once on the first call, so the returned reference stays valid.
  static const std::vector<NamedCallback> table = {
      {"mainpanel_callback", nullptr, mainpanel_callback},
      {"quit_program", quit_program, nullptr},
      {"enable_debug_messages", enable_debug_messages, nullptr},
      {"hide_configuration_textbox_panel", hide_configuration_textbox_panel, nullptr},
      {"select_language", select_language, nullptr},
  };
  return table;
}

void RegisterAllCallbacks() {
  for (const auto* table :
       {&AppCallbacks(), &ProgrammingCallbacks(), &MemoryCallbacks(), &SensorCallbacks()}) {
    platform::ui::RegisterCallbacks(table->data(), table->size());
  }
}
