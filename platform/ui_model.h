// The model of panels and controls behind userint.h: the single source of
// truth that the front ends render. Front ends read it under its lock
// (WithModel) and feed the user's actions back through the input functions,
// which dispatch the bound callbacks on the calling thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/userint.h"

namespace platform::ui {

enum class Kind {
  Command,   // push button
  TextMsg,   // static text, frame captions
  String,    // one-line text entry
  Numeric,   // number entry (integer, or real when is_double)
  Ring,      // list of (label, value) items, one selected
  CheckBox,
  Radio,     // independent on/off button; pairs are kept exclusive by callbacks
  Led,       // coloured indicator
  TextBox,   // multi-line text, append-only from the program's side
  Table,
  Tab,       // tab control; its pages are panels of their own
  Gauge,     // 0..100 progress display
  Box,       // decoration: a framed rectangle
};

struct RingItem {
  std::string label;
  int value = 0;
};

struct Cell {
  int type = VAL_CELL_STRING;
  std::string value;
  int mode = -1;      // -1: the column's default mode
  int bgcolor = -1;   // -1: the table's default (white)
  std::vector<std::string> ring_items;
};

struct Column {
  int width = 80;
  bool use_label = false;
  std::string header;
  int default_mode = VAL_HOT;
  int max_length = -1;
  int header_hidden = 0;
};

struct TableData {
  std::vector<Column> columns;
  std::vector<std::vector<Cell>> rows;  // rows[r][c]
  Point active{1, 1};
  // Counts structural changes (rows or columns added or removed) so a front
  // end can tell a rebuild from a cell update.
  std::uint64_t structure_generation = 0;
};

// A text box holds whole read-outs (many megabytes): lines are indexed as the
// text grows so that line i is found without rescanning.
struct TextBoxData {
  std::string text;
  std::vector<std::size_t> line_starts;  // offset of each line's first byte
  std::uint64_t reset_generation = 0;    // bumps when the text is replaced
  void Reset(std::string_view t);
  void Append(std::string_view t);
  // Larger buffers made outside the model's lock: growing a text of many
  // megabytes in place (a copy into fresh pages) held the lock, and so the
  // window's thread, for a tenth of a second.
  struct Room {
    std::string text;
    std::vector<std::size_t> line_starts;
    std::size_t text_bytes = 0, lines = 0;  // what Prepare must provide
    void Prepare();                          // without the model's lock
  };
  // True when `t` can be appended without growing a buffer in place: either
  // they have room, or `room` is large enough and takes over. Otherwise
  // false, with the sizes that `room` must be prepared for.
  bool MakeRoom(std::string_view t, Room* room);
  int LineCount() const;
  std::string Line(int index) const;
};

struct Control {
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

// Runs f with the model locked.
template <typename F>
auto WithModel(F&& f);
Model& TheModel();

template <typename F>
auto WithModel(F&& f) {
  Model& m = TheModel();
  std::lock_guard lock(m.mutex);
  return f(m);
}

// Takes and clears the pending changes.
Changes TakeChanges();

// ---- callbacks by name -------------------------------------------------------
struct NamedCallback {
  const char* name;
  CtrlCallbackPtr control;
  PanelCallbackPtr panel;
};
// The application's callbacks, looked up by the names the resource file binds.
void RegisterCallbacks(const NamedCallback* table, std::size_t count);
CtrlCallbackPtr FindControlCallback(const std::string& name);
PanelCallbackPtr FindPanelCallback(const std::string& name);

// ---- the user's actions, as front ends report them ------------------------------
// Each runs on the calling thread (the GUI thread in the program) and
// dispatches the bound callback the way the platform does: value controls
// send EVENT_VAL_CHANGED then EVENT_COMMIT, entries send EVENT_VAL_CHANGED
// per edit and EVENT_COMMIT when the edit is done.
int DispatchControlEvent(int panel, int control, int event, int eventData1 = 0,
                         int eventData2 = 0);
int DispatchPanelEvent(int panel, int event, int eventData1 = 0, int eventData2 = 0);

void UserPress(int panel, int control);                         // button
void UserSetInt(int panel, int control, int value);             // ring, check box, radio, numeric
void UserSetDouble(int panel, int control, double value);
void UserTypeText(int panel, int control, std::string_view text);   // entry edit
void UserCommitText(int panel, int control);                         // entry done
void UserSelectTab(int panel, int control, int page);
void UserEditCell(int panel, int control, Point cell, std::string_view text);
void UserCommitCell(int panel, int control, Point cell);        // edit done, button cell click
void UserSelectCellRingItem(int panel, int control, Point cell, std::string_view item);
void UserResizePanel(int panel, int width, int height);

// The language the popups' own buttons speak (0 German, 1 English).
void SetPopupLanguage(int language);
int PopupLanguage();

// Where the resource file is searched when LoadPanel names it without a directory.
void AddResourceSearchDirectory(const std::string& dir);

}  // namespace platform::ui
