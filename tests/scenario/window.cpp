/*
 * Finds panels and controls in the UI model by resource name, reads what they show through the
 * userint calls, and drives the front end's user-event functions. FindControl scans every panel
 * under WithModel and returns a Control that holds the panel handle, id, kind, data type and the
 * window that shows it. The actions first pass Reachable and checks of mode or cell type, then
 * send the events, throwing Failure where a user could not act. Each check in WindowChecks takes a
 * step's argument words and returns an empty string on a match, or what the window shows;
 * FindWindowCheck looks a check up by name.
 */
#include "tests/scenario/window.h"

#include <algorithm>
#include <sstream>

#include "platform/ui_dispatch.h"

namespace scenario {

using platform::ui::Kind;

namespace {

// ---- finding ------------------------------------------------------------------------

int FindPanel(const std::string& name) {
  // Returns the handle of the first panel whose name matches, in the model's map order; 0 stands
  // for no match.
  int handle = platform::ui::WithModel([&](platform::ui::Model& m) {
    for (auto& [h, panel] : m.panels) {
      if (panel.name == name) return h;
    }
    return 0;
  });
  if (handle == 0) throw Failure{"no panel named " + name};
  return handle;
}

Control FindOfKind(const std::string& name, Kind kind, const char* what) {
  Control c = FindControl(name);
  // Used where a check needs one kind, so that a control of another kind fails with its name.
  if (c.kind != kind) throw Failure{name + " is not a " + what};
  return c;
}

// If the attribute call fails, shown stays 0 and the window counts as not shown.
bool Shown(int window) {
  int shown = 0;
  GetPanelAttribute(window, ATTR_VISIBLE, &shown);
  return shown != 0;
}

// ---- reading ------------------------------------------------------------------------

std::string ValueOf(const Control& c) {
  // Text kinds are read as strings; the others as a double or an int, matching the control's data
  // type, because GetCtrlVal writes through whatever type it is given.
  if (c.kind == Kind::String || c.kind == Kind::TextMsg || c.kind == Kind::TextBox) {
    std::string s;
    GetCtrlVal(c.panel, c.id, &s);
    return s;
  }
  if (c.is_double) {
    double d = 0;
    GetCtrlVal(c.panel, c.id, &d);
    std::ostringstream o;
    // Default stream formatting keeps six significant digits: 2.5 gives "2.5" but 1234567.0 gives
    // "1.23457e+06", so a scenario must write that form.
    o << d;
    return o.str();
  }
  int v = 0;
  GetCtrlVal(c.panel, c.id, &v);
  // Integer controls such as rings, check boxes and radios give their plain value, for example 0
  // or 1 for a switch.
  return std::to_string(v);
}

int ColourOf(const Control& c) {
  int v = 0;
  // An LED is judged by its on colour; every other kind by its text background.
  GetCtrlAttribute(c.panel, c.id, c.kind == Kind::Led ? ATTR_ON_COLOR : ATTR_TEXT_BGCOLOR, &v);
  return v;
}

struct CellState {
  std::string text;
  int colour = 0;
};

// Both the text and the background must read with status 0, or the cell counts as unreadable.
bool ReadCell(const Control& table, Point cell, CellState* out) {
  return GetTableCellVal(table.panel, table.id, cell, &out->text) == 0 &&
         GetTableCellAttribute(table.panel, table.id, cell, ATTR_TEXT_BGCOLOR, &out->colour) == 0;
}

std::string CellName(const Control& table, Point cell) {
  return table.name + " cell (" + std::to_string(cell.x) + "," + std::to_string(cell.y) + ")";
}

// Joins words from index from with line feeds and no final line feed: {"BOX","a","b"} from 1 gives
// "a\nb".
std::string Joined(const Words& words, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < words.size(); ++i) {
    if (i > from) out += '\n';
    out += words[i];
  }
  return out;
}

// ---- the checks ---------------------------------------------------------------------

std::string Value(const Words& a) {
  // Checks get the step's arguments without the check's name, so a[0] is the control.
  Control c = FindControl(a[0]);
  std::string got = ValueOf(c);
  // Compared byte for byte with the scenario's Windows-1252 text.
  if (got == a[1]) return {};
  return a[0] + " value is " + Show(got) + ", expected " + Show(a[1]);
}

std::string Label(const Words& a) {
  Control c = FindControl(a[0]);
  std::string got;
  GetCtrlAttribute(c.panel, c.id, ATTR_LABEL_TEXT, &got);
  if (got == a[1]) return {};
  return a[0] + " label is " + Show(got) + ", expected " + Show(a[1]);
}

std::string ColourCheck(const Words& a) {
  Control c = FindControl(a[0]);
  int want = Colour(a[1]);
  int got = ColourOf(c);
  if (got == want) return {};
  return a[0] + " colour is " + ColourText(got) + ", expected " + ColourText(want);
}

std::string Status(const Words& a) {
  // The colour is parsed before the controls are looked up, and the check passes only when both
  // the LED colour and the text match.
  int want = Colour(a[0]);
  Control led = FindControl("MAINPANEL_STATUS_LED");
  Control text = FindControl("MAINPANEL_STATUS_TEXT");
  int colour = ColourOf(led);
  std::string got = ValueOf(text);
  if (colour == want && got == a[1]) return {};
  return "status is " + ColourText(colour) + " " + Show(got) + ", expected " + ColourText(want) +
         " " + Show(a[1]);
}

std::string Cells(const Words& a) {
  Control table = FindOfKind(a[0], Kind::Table, "table");
  Span columns = ParseSpan(a[1]), rows = ParseSpan(a[2]);
  const std::string& want = a[3];
  // With "any", wantColour stays 0 and the colour is never compared.
  bool anyColour = a[4] == "any";
  int wantColour = anyColour ? 0 : Colour(a[4]);
  int columnCount = 0, rowCount = 0;
  GetNumTableColumns(table.panel, table.id, &columnCount);
  GetNumTableRows(table.panel, table.id, &rowCount);
  // Spans are bounds-checked before any cell is read; ParseSpan already ensures that first is at
  // least 1 and no greater than last.
  if (columns.last > columnCount || rows.last > rowCount) {
    return table.name + " has " + std::to_string(columnCount) + " columns and " +
           std::to_string(rowCount) + " rows, no cell (" + a[1] + "," + a[2] + ")";
  }
  std::string first;
  int differing = 0;
  // Rows are walked in the outer loop, so the cell reported first is the top-most, then left-most,
  // one that differs.
  for (int r = rows.first; r <= rows.last; ++r) {
    for (int c = columns.first; c <= columns.last; ++c) {
      CellState got;
      Point cell = MakePoint(c, r);
      if (!ReadCell(table, cell, &got)) throw Failure{"cannot read " + CellName(table, cell)};
      if (got.text == want && (anyColour || got.colour == wantColour)) continue;
      // Only the first differing cell is described; with three differing cells the message ends
      // "(2 more cells differ)".
      if (differing++ == 0) {
        first = CellName(table, cell) + " is " + Show(got.text) + " " + ColourText(got.colour) +
                ", expected " + Show(want) + (anyColour ? "" : " " + ColourText(wantColour));
      }
    }
  }
  if (differing > 1) first += " (" + std::to_string(differing - 1) + " more cells differ)";
  return first;
}

std::string Line(const Words& a) {
  Control box = FindOfKind(a[0], Kind::TextBox, "text box");
  int lines = 0;
  GetNumTextBoxLines(box.panel, box.id, &lines);
  // Box lines are indexed from 0, and the check passes at the first line that equals the text
  // exactly.
  for (int i = 0; i < lines; ++i) {
    std::string line;
    GetTextBoxLine(box.panel, box.id, i, &line);
    if (line == a[1]) return {};
  }
  std::string text = ValueOf(box);
  // At most the last 600 bytes are shown; the message says "end" when the text was cut and "are"
  // when it is whole.
  constexpr std::size_t kShown = 600;
  std::string shown = Show(text.substr(text.size() > kShown ? text.size() - kShown : 0));
  return a[0] + " has no line " + Show(a[1]) + "; its " + std::to_string(lines) + " lines" +
         (text.size() > kShown ? " end " : " are ") + shown;
}

std::string Text(const Words& a) {
  Control box = FindOfKind(a[0], Kind::TextBox, "text box");
  // Every argument after the box is one line, because this check allows repeated arguments.
  std::string got = ValueOf(box), want = Joined(a, 1);
  if (got == want) return {};
  return a[0] + " differs: " + FirstDifference(got, want);
}

std::string Dimmed(const Words& a) {
  Control c = FindControl(a[0]);
  // The control is found first, so an unknown name is reported before a bad yes or no.
  if (a[1] != "yes" && a[1] != "no") throw Failure{"dimmed yes or no"};
  int dimmed = 0;
  GetCtrlAttribute(c.panel, c.id, ATTR_DIMMED, &dimmed);
  // Any nonzero dimmed value counts as dimmed.
  if ((dimmed != 0) == (a[1] == "yes")) return {};
  return a[0] + (dimmed ? " is" : " is not") + " dimmed";
}

std::string PanelCheck(const Words& a) {
  int handle = FindPanel(a[0]);
  if (a[1] != "shown" && a[1] != "hidden") throw Failure{"a panel is shown or hidden"};
  bool shown = Shown(handle);
  if (shown == (a[1] == "shown")) return {};
  return a[0] + " is " + (shown ? "shown" : "hidden") + ", expected " + a[1];
}

// ---- acting ---------------------------------------------------------------------------

void Reachable(const Control& c, const char* action) {
  // visible starts at 1, so the control is only called hidden when the attribute reads as 0.
  int dimmed = 0, visible = 1;
  GetCtrlAttribute(c.panel, c.id, ATTR_DIMMED, &dimmed);
  GetCtrlAttribute(c.panel, c.id, ATTR_VISIBLE, &visible);
  // Reasons are tried in order: the window first, then the control hidden, then dimmed; the first
  // that applies is reported.
  std::string why = !Shown(c.window) ? "is in a window not shown"
                    : !visible       ? "is hidden"
                    : dimmed         ? "is dimmed"
                                     : "";
  if (!why.empty()) throw Failure{c.name + " " + why + ": a user cannot " + action + " it"};
}

// Needs a control obtained from FindControl, because the panel and id are looked up in the model
// without checking for null.
bool RingHolds(const Control& c, int value) {
  return platform::ui::WithModel([&](platform::ui::Model& m) {
    const platform::ui::Control* rc = m.FindPanel(c.panel)->Find(c.id);
    return std::any_of(rc->items.begin(), rc->items.end(),
                       [&](const platform::ui::RingItem& i) { return i.value == value; });
  });
}

double Real(const std::string& word) {
  try {
    std::size_t used = 0;
    // Unlike Seconds, any value std::stod reads is accepted, with no range limit.
    double v = std::stod(word, &used);
    if (used == word.size()) return v;
  } catch (const std::exception&) {
  }
  throw Failure{"not a number: " + word};
}

// A cell's kind and mode, checked against what the user is about to do.
int EditableCellType(const Control& table, Point cell) {
  int type = 0, mode = 0;
  // A negative status means the cell does not exist, and that is reported before the cell's mode
  // is read.
  if (GetTableCellAttribute(table.panel, table.id, cell, ATTR_CELL_TYPE, &type) < 0) {
    throw Failure{table.name + " has no cell (" + std::to_string(cell.x) + "," +
                  std::to_string(cell.y) + ")"};
  }
  GetTableCellAttribute(table.panel, table.id, cell, ATTR_CELL_MODE, &mode);
  // Only cells in VAL_HOT mode accept user input.
  if (mode != VAL_HOT) {
    throw Failure{CellName(table, cell) + " is read-only: a user cannot change it"};
  }
  return type;
}

}  // namespace

Control FindControl(const std::string& name) {
  Control ref;
  bool found = platform::ui::WithModel([&](platform::ui::Model& m) {
    for (auto& [handle, panel] : m.panels) {
      for (auto& c : panel.controls) {
        if (c.name != name) continue;
        // A panel without a parent is its own window.
        ref = {name, handle, c.id, c.kind, c.is_double, panel.parent ? panel.parent : handle};
        return true;
      }
    }
    return false;
  });
  if (!found) throw Failure{"no control named " + name};
  return ref;
}

void UserSet(const Control& c, const std::string& value) {
  Reachable(c, "set");
  // If the mode cannot be read, the control counts as hot.
  int mode = VAL_HOT;
  GetCtrlAttribute(c.panel, c.id, ATTR_CTRL_MODE, &mode);
  if (mode == VAL_INDICATOR) throw Failure{c.name + " is an indicator: a user cannot set it"};
  switch (c.kind) {
    case Kind::String:
      // Typed, then committed, as a user types and leaves the field.
      platform::ui::UserTypeText(c.panel, c.id, value);
      platform::ui::UserCommitText(c.panel, c.id);
      return;
    case Kind::Numeric:
      if (c.is_double) {
        // A double control reads the word with Real and an integer one with Number; a bad word
        // throws before any event is sent.
        platform::ui::UserSetDouble(c.panel, c.id, Real(value));
      } else {
        platform::ui::UserSetInt(c.panel, c.id, Number(value));
      }
      return;
    case Kind::Ring:
      // The value must match one of the ring's item values before the event is sent.
      if (!RingHolds(c, Number(value))) throw Failure{c.name + " has no item of value " + value};
      platform::ui::UserSetInt(c.panel, c.id, Number(value));
      return;
    case Kind::CheckBox:
    case Kind::Radio:
      // Any integer is passed through to the control; no 0 or 1 check is made here.
      platform::ui::UserSetInt(c.panel, c.id, Number(value));
      return;
    default:
      // Other kinds throw; a command button gets the hint to press it instead.
      throw Failure{c.name + " takes no entry" +
                    (c.kind == Kind::Command ? std::string(": press it") : std::string())};
  }
}

void UserPressButton(const Control& c) {
  Reachable(c, "press");
  if (c.kind != Kind::Command) throw Failure{c.name + " is no button: set it"};
  platform::ui::UserPress(c.panel, c.id);
}

void UserSetCell(const Control& table, Point cell, const std::string& text) {
  Reachable(table, "edit");
  int type = EditableCellType(table, cell);
  // Button cells are pressed with UserPressCell, not set.
  if (type == VAL_CELL_BUTTON) {
    throw Failure{CellName(table, cell) + " is a button cell: press it"};
  }
  if (type == VAL_CELL_RING) {
    int count = 0;
    GetNumTableCellRingItems(table.panel, table.id, cell, &count);
    std::string items;
    // Ring items are matched by their text, from index 0, and with no match the message lists
    // every item the cell holds.
    for (int i = 0; i < count; ++i) {
      std::string item;
      GetTableCellRingItem(table.panel, table.id, cell, i, &item);
      if (item == text) {
        platform::ui::UserSelectCellRingItem(table.panel, table.id, cell, text);
        return;
      }
      items += " " + Show(item);
    }
    throw Failure{CellName(table, cell) + " has no item " + Show(text) + "; its items:" +
                  (items.empty() ? " none" : items)};
  }
  // Typed into the cell, then committed as the user leaves it.
  platform::ui::UserEditCell(table.panel, table.id, cell, text);
  platform::ui::UserCommitCell(table.panel, table.id, cell);
}

void UserPressCell(const Control& table, Point cell) {
  Reachable(table, "press");
  if (EditableCellType(table, cell) != VAL_CELL_BUTTON) {
    throw Failure{CellName(table, cell) + " is no button cell"};
  }
  // A button cell's press goes to the front end as a commit of that cell.
  platform::ui::UserCommitCell(table.panel, table.id, cell);
}

const std::vector<WindowCheck>& WindowChecks() {
  // Built once; arguments excludes the check's name, and more_allowed is true only for "text".
  static const std::vector<WindowCheck> checks = {
      {"value", "value <CONTROL> <text>",
       "its value: a text, a number, a ring's item value, 0/1 for a switch", 2, false, Value},
      {"label", "label <CONTROL> <text>", "its label (a button's caption)", 2, false, Label},
      {"colour", "colour <CONTROL> <colour>",
       "an LED's colour, any other control's background", 2, false, ColourCheck},
      {"status", "status <colour> <text>",
       "the status display: grey (idle), yellow, green or red, and its text", 2, false, Status},
      {"cell", "cell <TABLE> <columns> <rows> <text> <colour>",
       "every cell in the span holds the text on that background (colour \"any\": not "
       "checked); columns and rows are a number or a span such as 4..200",
       5, false, Cells},
      {"line", "line <TEXTBOX> <text>", "one line of the text box is exactly the text", 2, false,
       Line},
      {"text", "text <TEXTBOX> <line>...",
       "the text box holds exactly these lines, joined by line feeds", 2, true, Text},
      {"dimmed", "dimmed <CONTROL> yes|no", "greyed out and inert, or usable", 2, false, Dimmed},
      {"panel", "panel <PANEL> shown|hidden", "a window shown or hidden", 2, false, PanelCheck},
  };
  return checks;
}

const WindowCheck* FindWindowCheck(std::string_view name) {
  for (const auto& c : WindowChecks()) {
    // The first check with the name is returned, or nullptr for an unknown name.
    if (name == c.name) return &c;
  }
  return nullptr;
}

}  // namespace scenario
