/*
 * Keeps a map from name to NamedCallback behind one mutex. RegisterCallbacks fills it from tables,
 * and the two look-ups return the control or panel pointer stored for a name, or nullptr when the
 * name is absent.
 */
#include "platform/callback_registry.h"

#include <map>
#include <mutex>

namespace platform::ui {
namespace {

std::mutex g_callbackMutex;
std::map<std::string, NamedCallback> g_callbacks;

}  // namespace

void RegisterCallbacks(const NamedCallback* table, std::size_t count) {
  std::lock_guard lock(g_callbackMutex);
  // Each entry is copied by value into the map, so a name that is registered again overwrites the
  // earlier entry.
  for (std::size_t i = 0; i < count; ++i) g_callbacks[table[i].name] = table[i];
}

CtrlCallbackPtr FindControlCallback(const std::string& name) {
  std::lock_guard lock(g_callbackMutex);
  auto it = g_callbacks.find(name);
  return it == g_callbacks.end() ? nullptr : it->second.control;
}

PanelCallbackPtr FindPanelCallback(const std::string& name) {
  std::lock_guard lock(g_callbackMutex);
  auto it = g_callbacks.find(name);
  return it == g_callbacks.end() ? nullptr : it->second.panel;
}

}  // namespace platform::ui
