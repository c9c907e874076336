/*
 * Runs the callbacks bound to controls and panels, and turns a front end's report of a user action
 * into a model update followed by those callbacks' events. A thread-local depth counts the
 * callbacks in progress on each thread. Running raises it for any dispatch and UserAction for a
 * user action, and the end of the outermost UserAction has the front end discard input queued
 * meanwhile. Each control action first checks the depth and gives up while it is above zero.
 */
#include "platform/ui_dispatch.h"

#include <string>

#include "platform/frontend.h"
#include "platform/typing_limit.h"
#include "platform/ui_model.h"

namespace platform::ui {
namespace {

// Callbacks running on this thread, nested ones (CallCtrlCallback) included.
thread_local int t_callbackDepth = 0;

// This is a scoped guard, so the depth stays raised for exactly the callback's call, including
// when the call unwinds by an exception.
struct Running {
  Running() { ++t_callbackDepth; }
  ~Running() { --t_callbackDepth; }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
};

// A user's action: its callbacks count as running until the front end has
// dropped the input that arrived meanwhile.
class UserAction {
 public:
  UserAction() { ++t_callbackDepth; }
  ~UserAction() {
    // Depth 1 means this action is the outermost on the thread, so queued input is dropped once,
    // as the last callback ends.
    if (t_callbackDepth == 1) {
      if (auto f = CurrentFrontEnd()) f->DropQueuedInput();
    }
    --t_callbackDepth;
  }
  UserAction(const UserAction&) = delete;
  UserAction& operator=(const UserAction&) = delete;
};

// A user action that arrives while a callback runs is dropped whole. The
// control is marked changed, so a front end whose widget took the input
// already shows the model's value again.
bool Dropped(int panel, int control) {
  if (t_callbackDepth == 0) return false;
  WithModel([&](Model& m) { m.Touch(panel, control); });
  return true;
}

}  // namespace

bool CallbackRunning() { return t_callbackDepth > 0; }

int DispatchControlEvent(int panel, int control, int event, int eventData1, int eventData2) {
  // The callback pointer is read under the lock and called after WithModel returns, so the
  // callback runs with the model unlocked.
  CtrlCallbackPtr cb = WithModel([&](Model& m) -> CtrlCallbackPtr {
    Target t;
    if (Resolve(m, panel, control, &t) != 0) return nullptr;
    return t.control->callback;
  });
  // An unknown panel or control, or no bound callback, yields 0 without counting as a running
  // callback.
  if (!cb) return 0;
  Running running;
  return cb(panel, control, event, nullptr, eventData1, eventData2);
}

int DispatchPanelEvent(int panel, int event, int eventData1, int eventData2) {
  PanelCallbackPtr cb = WithModel([&](Model& m) -> PanelCallbackPtr {
    Panel* p = m.FindPanel(panel);
    return p ? p->callback : nullptr;
  });
  if (!cb) return 0;
  Running running;
  return cb(panel, event, nullptr, eventData1, eventData2);
}

bool UserPress(int panel, int control) {
  if (Dropped(panel, control)) return false;
  UserAction action;
  DispatchControlEvent(panel, control, EVENT_COMMIT);
  return true;
}

bool UserSetInt(int panel, int control, int value) {
  // The value is stored first, so the callbacks for both events read it; a value the control
  // refuses sends no events.
  if (Dropped(panel, control) || SetCtrlVal(panel, control, value) < 0) return false;
  UserAction action;
  DispatchControlEvent(panel, control, EVENT_VAL_CHANGED);
  DispatchControlEvent(panel, control, EVENT_COMMIT);
  return true;
}

bool UserSetDouble(int panel, int control, double value) {
  if (Dropped(panel, control) || SetCtrlVal(panel, control, value) < 0) return false;
  UserAction action;
  DispatchControlEvent(panel, control, EVENT_VAL_CHANGED);
  DispatchControlEvent(panel, control, EVENT_COMMIT);
  return true;
}

bool UserTypeText(int panel, int control, std::string_view text) {
  if (Dropped(panel, control)) return false;
  UserAction action;
  bool ok = WithModel([&](Model& m) {
    Target t;
    if (Resolve(m, panel, control, &t) != 0 || t.control->kind != Kind::String) return false;
    // No insertionEnd is passed, so the edit is placed from the two texts alone.
    std::string v = KeepToTheLimit(t.control->text, text, t.control->max_length).text;
    // The widget shows what the user typed already; only a cut must flow back.
    if (v != text) m.Touch(panel, control);
    t.control->text = std::move(v);
    return true;
  });
  if (ok) DispatchControlEvent(panel, control, EVENT_VAL_CHANGED);
  return ok;
}

bool UserCommitText(int panel, int control) {
  if (Dropped(panel, control)) return false;
  UserAction action;
  DispatchControlEvent(panel, control, EVENT_COMMIT);
  return true;
}

bool UserSelectTab(int panel, int control, int page) {
  if (Dropped(panel, control)) return false;
  UserAction action;
  return SetActiveTabPage(panel, control, page) == 0;
}

bool UserEditCell(int panel, int control, Point cell, std::string_view text) {
  if (Dropped(panel, control)) return false;
  UserAction action;
  bool ok = WithModel([&](Model& m) {
    Target t;
    if (Resolve(m, panel, control, &t) != 0 || !t.control->table) return false;
    TableData& tb = *t.control->table;
    if (!tb.ValidCell(cell)) return false;
    // Cell coordinates are one-based: x picks the column and y the row.
    std::string& value = tb.rows[cell.y - 1][cell.x - 1].value;
    value = KeepToTheLimit(value, text, tb.columns[cell.x - 1].max_length).text;
    tb.active = cell;
    // Unlike a typed entry, an edited cell is always marked changed.
    m.Touch(panel, control);
    return true;
  });
  if (ok) DispatchControlEvent(panel, control, EVENT_VAL_CHANGED);
  return ok;
}

bool UserCommitCell(int panel, int control, Point cell) {
  // The cell becomes active before the commit, so the callback can read which cell was committed.
  if (Dropped(panel, control) || SetActiveTableCell(panel, control, cell) < 0) return false;
  UserAction action;
  DispatchControlEvent(panel, control, EVENT_COMMIT);
  return true;
}

bool UserSelectCellRingItem(int panel, int control, Point cell, std::string_view item) {
  if (Dropped(panel, control) || SetActiveTableCell(panel, control, cell) < 0) return false;
  UserAction action;
  // A refused item returns false with no events, although the cell stays active.
  if (SetTableCellVal(panel, control, cell, item) < 0) return false;
  DispatchControlEvent(panel, control, EVENT_VAL_CHANGED);
  DispatchControlEvent(panel, control, EVENT_COMMIT);
  return true;
}

bool UserClosePanel(int panel) {
  // A close names no control, so a dropped close marks nothing changed.
  if (CallbackRunning()) return false;
  UserAction action;
  DispatchPanelEvent(panel, EVENT_CLOSE);
  return true;
}

bool UserResizePanel(int panel, int width, int height) {
  // The window has its new size whatever runs; only the panel's callback
  // waits for no one and is left out while another callback runs.
  bool ok = WithModel([&](Model& m) {
    Panel* p = m.FindPanel(panel);
    if (!p) return false;
    p->width = width;
    p->height = height;
    return true;
  });
  // False here reports only the skipped event; the new size is already stored.
  if (!ok || CallbackRunning()) return false;
  UserAction action;
  DispatchPanelEvent(panel, EVENT_PANEL_SIZING);
  return true;
}

}  // namespace platform::ui

// Dispatches through Running only, so a nested callback is neither dropped nor drops queued input.
// It always returns 0 and leaves the callback's own result in callbackResult when that pointer is
// given.
int CallCtrlCallback(int panel, int control, int event, int eventData1, int eventData2,
                     int* callbackResult) {
  int r = platform::ui::DispatchControlEvent(panel, control, event, eventData1, eventData2);
  if (callbackResult) *callbackResult = r;
  return 0;
}
