// The model of panels and controls behind userint.h: the single source of
// truth that the front ends render.
//
// Threads: the model is one object behind one recursive mutex. Every
// userint.h call takes it briefly and never waits for the GUI thread, so any
// thread may call them (the clock and the read-out write controls from their
// timer threads). A front end reads the model only inside WithModel and
// learns what changed from TakeChanges; Touch wakes it (FrontEnd::
// ModelChanged), which must only schedule work. Nothing may wait for another
// thread while holding the lock.
//
// Neighbours, by concern: ui_kinds.h (the kinds the resource file shares),
// table_data.h and text_box.h (the content of tables and text boxes),
// callback_registry.h (callbacks by name), ui_dispatch.h (the user's actions
// that run them), resource_path.h (where resource files are found),
// panel_state.h (the panel-state file), frontend.h (the front ends).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/table_data.h"
#include "platform/text_box.h"
#include "platform/ui_kinds.h"
#include "platform/userint.h"

namespace platform::ui {

// Everything a control shows: the one definition that the front ends copy
// (under the lock) and render. A new attribute is added here and where the
// calls set it; a view that copies ControlState gets it with the rest.
struct ControlState {
  int id = 0;
  std::string name;
  Kind kind = Kind::TextMsg;
  int x = 0, y = 0, width = 100, height = 24;
  std::string label;
  bool dimmed = false;
  bool visible = true;
  bool masked = false;     // entries showing secrets
  bool read_only = false;  // indicator mode
  bool bold = false;
  int font_size = 0;       // 0: the front end's default
  int digits = 0;          // whole numbers shown with at least this many digits (07)
  int text_bgcolor = VAL_WHITE;
  int on_color = VAL_GRAY;
  int max_length = -1;
  bool is_double = false;
  double number = 0;       // numeric, gauge, check box, radio
  double min_value = -2147483648.0, max_value = 2147483647.0;
  std::string text;        // TextMsg, String
  std::vector<RingItem> items;
  int index = 0;           // ring: selected item; tab: active page
  std::vector<int> pages;  // tab: page panel handles
  std::vector<std::string> page_labels;
};

// A control in the model: what it shows, and what only the model keeps (its
// callback, and the content of a table or text box, which a view reads on
// its own terms).
struct Control : ControlState {
  std::string callback_name;
  CtrlCallbackPtr callback = nullptr;
  std::unique_ptr<TableData> table;
  std::unique_ptr<TextBoxData> textbox;
};

struct Panel {
  int handle = 0;
  int resource_id = 0;
  std::string name;
  std::string title;
  int width = 400, height = 300;
  bool visible = false;
  int parent = 0;          // tab pages: the panel of the tab control
  int parent_control = 0;
  std::string owner;       // the panel, by name, whose window owns this one's
  std::vector<std::string> clear_of;  // controls, by name, its window opens clear of
  std::string callback_name;
  PanelCallbackPtr callback = nullptr;
  std::vector<Control> controls;  // in resource order

  Control* Find(int control_id);
  const Control* Find(int control_id) const;
};

// What changed since a front end last looked.
struct Changes {
  std::set<int> panels;                      // panels added, shown, hidden, retitled, gone
  std::set<std::pair<int, int>> controls;    // (panel, control) whose value or attributes changed
};

class Model {
 public:
  std::recursive_mutex mutex;
  std::map<int, Panel> panels;  // by handle
  int next_handle = 1;
  Changes changes;

  Panel* FindPanel(int handle);
  // Marks a control changed and wakes the front end (never blocks).
  void Touch(int panel, int control);
  void TouchPanel(int panel);
};

Model& TheModel();

// Runs f with the model locked.
template <typename F>
auto WithModel(F&& f) {
  Model& m = TheModel();
  std::lock_guard lock(m.mutex);
  return f(m);
}

// Takes and clears the pending changes.
Changes TakeChanges();

}  // namespace platform::ui
namespace platform::uir {
struct ResourceFile;
}
namespace platform::ui {

// LoadPanel's work once the file is parsed: the panel of that resource
// number and its tab pages, as new panels; a handle or a negative UiError.
int BuildPanel(const uir::ResourceFile& file, int resourceId);

// ---- the value rules every call on a control follows (model locked) -------------
struct Target {
  Panel* panel = nullptr;
  Control* control = nullptr;
};
// Resolves (panel, control); 0 or UIE_NO_PANEL / UIE_NO_CONTROL.
int Resolve(Model& m, int panel, int control, Target* t);
bool HasText(Kind k);
bool HasNumber(Kind k);
// Numbers keep to the control's kind: check boxes and radios 0/1, entries
// their range (whole numbers unless real), gauges 0..100.
int SetNumber(Control& c, double v);
// Rings by item value, tabs by page, LEDs on/off, numbers as above.
int SetIntValue(Control& c, int v);
int GetIntValue(const Control& c, int* v);

// Runs f on the part of a control that pick finds (its table, its text box,
// the control itself when of the right kind; nullptr: UIE_BAD_TYPE), with
// the model locked, and marks the control changed when touch is set and f
// succeeded (a result >= 0).
template <typename Pick, typename F>
int WithControlPart(int panel, int control, bool touch, Pick&& pick, F&& f) {
  return WithModel([&](Model& m) {
    Target t;
    if (int e = Resolve(m, panel, control, &t)) return e;
    auto* part = pick(*t.control);
    if (!part) return int(UIE_BAD_TYPE);
    int r = f(*part);
    if (r >= 0 && touch) m.Touch(panel, control);
    return r;
  });
}

}  // namespace platform::ui
