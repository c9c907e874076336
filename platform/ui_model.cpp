#include "platform/ui_model.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/frontend.h"
#include "platform/uir_format.h"

namespace platform::ui {
namespace {

std::mutex g_frontMutex;
std::shared_ptr<FrontEnd> g_front;
std::atomic<int> g_popupLanguage{0};
std::mutex g_searchMutex;
std::vector<std::string> g_searchDirs;
std::mutex g_callbackMutex;
std::map<std::string, NamedCallback> g_callbacks;

void NotifyFrontEnd() {
  if (auto f = CurrentFrontEnd()) f->ModelChanged();
}

bool HasText(Kind k) { return k == Kind::TextMsg || k == Kind::String; }
bool HasNumber(Kind k) {
  return k == Kind::Numeric || k == Kind::CheckBox || k == Kind::Radio || k == Kind::Gauge;
}

// Resolves (panel, control) under the lock; returns an error code or 0.
struct Target {
  Panel* panel = nullptr;
  Control* control = nullptr;
};
int Resolve(Model& m, int panel, int control, Target* t) {
  t->panel = m.FindPanel(panel);
  if (!t->panel) return UIE_NO_PANEL;
  t->control = t->panel->Find(control);
  if (!t->control) return UIE_NO_CONTROL;
  return 0;
}

int SetNumber(Control& c, double v) {
  if (c.kind == Kind::CheckBox || c.kind == Kind::Radio) v = v != 0 ? 1 : 0;
  if (c.kind == Kind::Numeric) {
    // An entry keeps to its range as the platform's numeric controls do.
    v = std::clamp(v, c.min_value, c.max_value);
    if (!c.is_double) v = std::trunc(v);
  }
  if (c.kind == Kind::Gauge) v = std::clamp(v, 0.0, 100.0);
  c.number = v;
  return 0;
}

int SetIntValue(Control& c, int v) {
  if (c.kind == Kind::Ring) {
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      if (c.items[i].value == v) {
        c.index = static_cast<int>(i);
        return 0;
      }
    }
    return UIE_OUT_OF_RANGE;
  }
  if (c.kind == Kind::Tab) {
    if (v < 0 || v >= static_cast<int>(c.pages.size())) return UIE_OUT_OF_RANGE;
    c.index = v;
    return 0;
  }
  if (c.kind == Kind::Led) {
    c.number = v != 0;
    return 0;
  }
  if (HasNumber(c.kind)) return SetNumber(c, v);
  return UIE_BAD_TYPE;
}

int GetIntValue(const Control& c, int* v) {
  if (c.kind == Kind::Ring) {
    if (c.items.empty()) return UIE_OUT_OF_RANGE;
    *v = c.items[std::clamp<std::size_t>(c.index, 0, c.items.size() - 1)].value;
    return 0;
  }
  if (c.kind == Kind::Tab) {
    *v = c.index;
    return 0;
  }
  if (HasNumber(c.kind) || c.kind == Kind::Led) {
    *v = static_cast<int>(c.number);
    return 0;
  }
  return UIE_BAD_TYPE;
}

std::string FindResourceFile(std::string_view file) {
  namespace fs = std::filesystem;
  fs::path p{std::string(file)};
  if (p.has_parent_path() || fs::exists(p)) return p.string();
  std::lock_guard lock(g_searchMutex);
  for (const auto& dir : g_searchDirs) {
    fs::path candidate = fs::path(dir) / p;
    if (fs::exists(candidate)) return candidate.string();
  }
  return p.string();
}

Control MakeControl(const uir::ControlDef& d) {
  Control c;
  c.id = d.id;
  c.name = d.name;
  c.kind = d.kind;
  c.x = d.x;
  c.y = d.y;
  c.width = d.width;
  c.height = d.height;
  c.label = d.label;
  c.dimmed = d.dimmed;
  c.visible = !d.hidden;
  c.masked = d.masked;
  c.read_only = d.indicator;
  c.bold = d.bold;
  c.font_size = d.font_size;
  c.max_length = d.max_length;
  c.is_double = d.is_double || d.kind == Kind::Gauge;
  c.items = d.items;
  c.callback_name = d.callback;
  if (!d.callback.empty()) c.callback = FindControlCallback(d.callback);
  if (d.has_range) {
    c.min_value = d.min_value;
    c.max_value = d.max_value;
  } else if (d.kind == Kind::Gauge) {
    c.min_value = 0;
    c.max_value = 100;
  }
  if (d.kind == Kind::Table) c.table = std::make_unique<TableData>();
  if (d.kind == Kind::TextBox) c.textbox = std::make_unique<TextBoxData>();
  if (d.has_value) {
    if (HasText(d.kind)) {
      c.text = d.value;
    } else if (d.kind == Kind::TextBox) {
      c.textbox->Reset(d.value);
    } else if (d.kind == Kind::Led) {
      // The LED's value in the file is its colour.
      c.on_color = static_cast<int>(std::strtol(d.value.c_str(), nullptr, 0));
    } else {
      double v = std::strtod(d.value.c_str(), nullptr);
      if (d.kind == Kind::Ring) {
        SetIntValue(c, static_cast<int>(v));
      } else {
        SetNumber(c, v);
      }
    }
  }
  return c;
}

std::string EscapeState(std::string_view s) {
  std::string out;
  for (char ch : s) {
    if (ch == '\\') out += "\\\\";
    else if (ch == '\n') out += "\\n";
    else if (ch == '\r') out += "\\r";
    else out.push_back(ch);
  }
  return out;
}

std::string UnescapeState(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char e = s[++i];
      out.push_back(e == 'n' ? '\n' : e == 'r' ? '\r' : e);
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

bool ValidCell(const TableData& t, Point p) {
  return p.y >= 1 && p.y <= static_cast<int>(t.rows.size()) && p.x >= 1 &&
         p.x <= static_cast<int>(t.columns.size());
}

int ApplyCellAttribute(TableData& t, Cell& cell, int column, int attribute, int value) {
  (void)t;
  (void)column;
  switch (attribute) {
    case ATTR_CELL_TYPE:
      if (value != VAL_CELL_STRING && value != VAL_CELL_BUTTON && value != VAL_CELL_RING) {
        return UIE_OUT_OF_RANGE;
      }
      cell.type = value;
      if (value != VAL_CELL_RING) cell.ring_items.clear();
      return 0;
    case ATTR_CELL_MODE:
      cell.mode = value;
      return 0;
    case ATTR_TEXT_BGCOLOR:
      cell.bgcolor = value & 0xFFFFFF;
      return 0;
    default:
      return UIE_BAD_ATTRIBUTE;
  }
}

}  // namespace

// ---- TextBoxData ---------------------------------------------------------------
void TextBoxData::Reset(std::string_view t) {
  text.clear();
  line_starts.clear();
  ++reset_generation;
  Append(t);
}

void TextBoxData::Append(std::string_view t) {
  if (t.empty()) return;
  std::size_t base = text.size();
  // The appended text opens a line when the old text is empty or ended with a
  // line end. Starts are pushed in order, so each append costs only its own length.
  if (base == 0 || text[base - 1] == '\n') line_starts.push_back(base);
  text.append(t);
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\n' && base + i + 1 < text.size()) line_starts.push_back(base + i + 1);
  }
}

bool TextBoxData::MakeRoom(std::string_view t, Room* room) {
  std::size_t bytes = text.size() + t.size();
  std::size_t lines = line_starts.size() + 1;
  for (char c : t) lines += c == '\n';
  bool textFits = text.capacity() >= bytes, linesFit = line_starts.capacity() >= lines;
  if (textFits && linesFit) return true;
  if ((!textFits && room->text.capacity() < bytes) ||
      (!linesFit && room->line_starts.capacity() < lines)) {
    room->text_bytes = textFits ? 0 : std::max(bytes, 2 * text.capacity());
    room->lines = linesFit ? 0 : std::max(lines, 2 * line_starts.capacity());
    return false;
  }
  // A copy into pages already touched; the old buffers leave with `room`.
  if (!textFits) {
    room->text.assign(text);
    text.swap(room->text);
  }
  if (!linesFit) {
    room->line_starts.assign(line_starts.begin(), line_starts.end());
    line_starts.swap(room->line_starts);
  }
  return true;
}

void TextBoxData::Room::Prepare() {
  if (text.capacity() < text_bytes) {
    std::string fresh;
    fresh.resize(text_bytes);  // touches every page now
    fresh.clear();             // and keeps them
    text.swap(fresh);
  }
  if (line_starts.capacity() < lines) {
    std::vector<std::size_t> fresh(lines);
    fresh.clear();
    line_starts.swap(fresh);
  }
}

int TextBoxData::LineCount() const { return static_cast<int>(line_starts.size()); }

std::string TextBoxData::Line(int index) const {
  if (index < 0 || index >= LineCount()) return {};
  std::size_t start = line_starts[index];
  std::size_t end = text.find('\n', start);
  if (end == std::string::npos) end = text.size();
  return text.substr(start, end - start);
}

// ---- Panel / Model ---------------------------------------------------------------
Control* Panel::Find(int control_id) {
  for (auto& c : controls) {
    if (c.id == control_id) return &c;
  }
  return nullptr;
}
const Control* Panel::Find(int control_id) const {
  for (const auto& c : controls) {
    if (c.id == control_id) return &c;
  }
  return nullptr;
}

Panel* Model::FindPanel(int handle) {
  auto it = panels.find(handle);
  return it == panels.end() ? nullptr : &it->second;
}

void Model::Touch(int panel, int control) {
  changes.controls.insert({panel, control});
  NotifyFrontEnd();
}

void Model::TouchPanel(int panel) {
  changes.panels.insert(panel);
  NotifyFrontEnd();
}

Model& TheModel() {
  static Model model;
  return model;
}

Changes TakeChanges() {
  return WithModel([](Model& m) {
    Changes c = std::move(m.changes);
    m.changes = {};
    return c;
  });
}

void InstallFrontEnd(std::shared_ptr<FrontEnd> frontEnd) {
  std::lock_guard lock(g_frontMutex);
  g_front = std::move(frontEnd);
}

std::shared_ptr<FrontEnd> CurrentFrontEnd() {
  std::lock_guard lock(g_frontMutex);
  return g_front;
}

void SetPopupLanguage(int language) { g_popupLanguage = language; }
int PopupLanguage() { return g_popupLanguage; }

void AddResourceSearchDirectory(const std::string& dir) {
  std::lock_guard lock(g_searchMutex);
  g_searchDirs.push_back(dir);
}

void RegisterCallbacks(const NamedCallback* table, std::size_t count) {
  std::lock_guard lock(g_callbackMutex);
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

// ---- dispatch and the user's actions -------------------------------------------------
int DispatchControlEvent(int panel, int control, int event, int eventData1, int eventData2) {
  CtrlCallbackPtr cb = WithModel([&](Model& m) -> CtrlCallbackPtr {
    Target t;
    if (Resolve(m, panel, control, &t) != 0) return nullptr;
    return t.control->callback;
  });
  if (!cb) return 0;
  return cb(panel, control, event, nullptr, eventData1, eventData2);
}

int DispatchPanelEvent(int panel, int event, int eventData1, int eventData2) {
  PanelCallbackPtr cb = WithModel([&](Model& m) -> PanelCallbackPtr {
    Panel* p = m.FindPanel(panel);
    return p ? p->callback : nullptr;
  });
  if (!cb) return 0;
  return cb(panel, event, nullptr, eventData1, eventData2);
}

void UserPress(int panel, int control) { DispatchControlEvent(panel, control, EVENT_COMMIT); }

void UserSetInt(int panel, int control, int value) {
  if (SetCtrlVal(panel, control, value) < 0) return;
  DispatchControlEvent(panel, control, EVENT_VAL_CHANGED);
  DispatchControlEvent(panel, control, EVENT_COMMIT);
}

void UserSetDouble(int panel, int control, double value) {
  if (SetCtrlVal(panel, control, value) < 0) return;
  DispatchControlEvent(panel, control, EVENT_VAL_CHANGED);
  DispatchControlEvent(panel, control, EVENT_COMMIT);
}

void UserTypeText(int panel, int control, std::string_view text) {
  bool ok = WithModel([&](Model& m) {
    Target t;
    if (Resolve(m, panel, control, &t) != 0 || t.control->kind != Kind::String) return false;
    std::string v(text);
    if (t.control->max_length >= 0 && static_cast<int>(v.size()) > t.control->max_length) {
      v.resize(t.control->max_length);
    }
    // The widget shows what the user typed already; only a cut must flow back.
    if (v != text) m.Touch(panel, control);
    t.control->text = std::move(v);
    return true;
  });
  if (ok) DispatchControlEvent(panel, control, EVENT_VAL_CHANGED);
}

void UserCommitText(int panel, int control) { DispatchControlEvent(panel, control, EVENT_COMMIT); }

void UserSelectTab(int panel, int control, int page) {
  SetActiveTabPage(panel, control, page);
}

void UserEditCell(int panel, int control, Point cell, std::string_view text) {
  bool ok = WithModel([&](Model& m) {
    Target t;
    if (Resolve(m, panel, control, &t) != 0 || !t.control->table) return false;
    TableData& tb = *t.control->table;
    if (!ValidCell(tb, cell)) return false;
    std::string v(text);
    int maxLen = tb.columns[cell.x - 1].max_length;
    if (maxLen >= 0 && static_cast<int>(v.size()) > maxLen) v.resize(maxLen);
    tb.rows[cell.y - 1][cell.x - 1].value = std::move(v);
    tb.active = cell;
    m.Touch(panel, control);
    return true;
  });
  if (ok) DispatchControlEvent(panel, control, EVENT_VAL_CHANGED);
}

void UserCommitCell(int panel, int control, Point cell) {
  if (SetActiveTableCell(panel, control, cell) < 0) return;
  DispatchControlEvent(panel, control, EVENT_COMMIT);
}

void UserSelectCellRingItem(int panel, int control, Point cell, std::string_view item) {
  if (SetActiveTableCell(panel, control, cell) < 0) return;
  if (SetTableCellVal(panel, control, cell, item) < 0) return;
  DispatchControlEvent(panel, control, EVENT_VAL_CHANGED);
  DispatchControlEvent(panel, control, EVENT_COMMIT);
}

void UserResizePanel(int panel, int width, int height) {
  bool ok = WithModel([&](Model& m) {
    Panel* p = m.FindPanel(panel);
    if (!p) return false;
    p->width = width;
    p->height = height;
    return true;
  });
  if (ok) DispatchPanelEvent(panel, EVENT_PANEL_SIZING);
}

}  // namespace platform::ui

// =====================================================================================
// The platform calls, over the model.
// =====================================================================================
using namespace platform::ui;  // NOLINT

int InitRunTimeEngine(int argc, char* argv[]) {
  auto f = CurrentFrontEnd();
  if (!f) return 0;
  return f->Init(argc, argv) ? 1 : 0;
}

int LoadPanel(int parent, std::string_view file, int resourceId) {
  (void)parent;  // every panel of this program is top-level
  platform::uir::ResourceFile res;
  std::string error;
  if (!platform::uir::ParseFile(FindResourceFile(file), &res, &error)) {
    std::fprintf(stderr, "resource file: %s\n", error.c_str());
    return UIE_RESOURCE_FILE;
  }
  const platform::uir::PanelDef* def = res.FindByResource(resourceId);
  if (!def || def->is_page) return UIE_NO_SUCH_PANEL;

  return WithModel([&](Model& m) {
    auto build = [&](const platform::uir::PanelDef& d, int parentHandle, int parentControl) {
      Panel p;
      p.handle = m.next_handle++;
      p.resource_id = d.resource_id;
      p.name = d.name;
      p.title = d.title;
      p.width = d.width;
      p.height = d.height;
      p.parent = parentHandle;
      p.parent_control = parentControl;
      p.callback_name = d.callback;
      if (!d.callback.empty()) p.callback = FindPanelCallback(d.callback);
      for (const auto& cd : d.controls) p.controls.push_back(MakeControl(cd));
      int handle = p.handle;
      m.panels.emplace(handle, std::move(p));
      m.TouchPanel(handle);
      return handle;
    };
    int handle = build(*def, 0, 0);
    // Tab pages become panels of their own, as the application addresses them.
    for (const auto& cd : def->controls) {
      if (cd.kind != Kind::Tab) continue;
      for (const auto& pageName : cd.pages) {
        const auto* pageDef = res.FindByName(pageName);
        int pageHandle = build(*pageDef, handle, cd.id);
        Control* tab = m.FindPanel(handle)->Find(cd.id);
        tab->pages.push_back(pageHandle);
        tab->page_labels.push_back(pageDef->title);
      }
    }
    return handle;
  });
}

int DisplayPanel(int panel) {
  return WithModel([&](Model& m) {
    Panel* p = m.FindPanel(panel);
    if (!p) return int(UIE_NO_PANEL);
    p->visible = true;
    m.TouchPanel(panel);
    return 0;
  });
}

int HidePanel(int panel) {
  return WithModel([&](Model& m) {
    Panel* p = m.FindPanel(panel);
    if (!p) return int(UIE_NO_PANEL);
    p->visible = false;
    m.TouchPanel(panel);
    return 0;
  });
}

int DiscardPanel(int panel) {
  return WithModel([&](Model& m) {
    if (!m.FindPanel(panel)) return int(UIE_NO_PANEL);
    std::vector<int> gone{panel};
    for (auto& [h, p] : m.panels) {
      if (p.parent == panel) gone.push_back(h);
    }
    for (int h : gone) {
      m.panels.erase(h);
      m.TouchPanel(h);
    }
    return 0;
  });
}

int GetPanelHandleFromTabPage(int panel, int tabControl, int page, int* tabPanel) {
  return WithModel([&](Model& m) {
    Target t;
    if (int e = Resolve(m, panel, tabControl, &t)) return e;
    if (t.control->kind != Kind::Tab) return int(UIE_BAD_TYPE);
    if (page < 0 || page >= static_cast<int>(t.control->pages.size())) return int(UIE_OUT_OF_RANGE);
    *tabPanel = t.control->pages[page];
    return 0;
  });
}

int SetActiveTabPage(int panel, int tabControl, int page) {
  return WithModel([&](Model& m) {
    Target t;
    if (int e = Resolve(m, panel, tabControl, &t)) return e;
    if (t.control->kind != Kind::Tab) return int(UIE_BAD_TYPE);
    int r = SetIntValue(*t.control, page);
    if (r == 0) m.Touch(panel, tabControl);
    return r;
  });
}

int GetActiveTabPage(int panel, int tabControl, int* page) {
  return GetCtrlVal(panel, tabControl, page);
}

int SetTabPageAttribute(int panel, int tabControl, int page, int attribute,
                        std::string_view value) {
  return WithModel([&](Model& m) {
    Target t;
    if (int e = Resolve(m, panel, tabControl, &t)) return e;
    if (t.control->kind != Kind::Tab) return int(UIE_BAD_TYPE);
    if (attribute != ATTR_LABEL_TEXT) return int(UIE_BAD_ATTRIBUTE);
    if (page < 0 || page >= static_cast<int>(t.control->page_labels.size())) {
      return int(UIE_OUT_OF_RANGE);
    }
    t.control->page_labels[page] = std::string(value);
    m.Touch(panel, tabControl);
    return 0;
  });
}

int SetPanelAttribute(int panel, int attribute, int value) {
  return WithModel([&](Model& m) {
    Panel* p = m.FindPanel(panel);
    if (!p) return int(UIE_NO_PANEL);
    if (attribute == ATTR_WIDTH) p->width = value;
    else if (attribute == ATTR_HEIGHT) p->height = value;
    else if (attribute == ATTR_VISIBLE) p->visible = value != 0;
    else return int(UIE_BAD_ATTRIBUTE);
    m.TouchPanel(panel);
    return 0;
  });
}

int SetPanelAttribute(int panel, int attribute, std::string_view value) {
  return WithModel([&](Model& m) {
    Panel* p = m.FindPanel(panel);
    if (!p) return int(UIE_NO_PANEL);
    if (attribute != ATTR_TITLE) return int(UIE_BAD_ATTRIBUTE);
    p->title = std::string(value);
    m.TouchPanel(panel);
    return 0;
  });
}

int GetPanelAttribute(int panel, int attribute, int* value) {
  return WithModel([&](Model& m) {
    Panel* p = m.FindPanel(panel);
    if (!p) return int(UIE_NO_PANEL);
    if (attribute == ATTR_WIDTH) *value = p->width;
    else if (attribute == ATTR_HEIGHT) *value = p->height;
    else if (attribute == ATTR_VISIBLE) *value = p->visible;
    else return int(UIE_BAD_ATTRIBUTE);
    return 0;
  });
}

int GetPanelAttribute(int panel, int attribute, std::string* value) {
  return WithModel([&](Model& m) {
    Panel* p = m.FindPanel(panel);
    if (!p) return int(UIE_NO_PANEL);
    if (attribute != ATTR_TITLE) return int(UIE_BAD_ATTRIBUTE);
    *value = p->title;
    return 0;
  });
}

int GetCtrlVal(int panel, int control, int* value) {
  return WithModel([&](Model& m) {
    Target t;
    if (int e = Resolve(m, panel, control, &t)) return e;
    return GetIntValue(*t.control, value);
  });
}

int GetCtrlVal(int panel, int control, double* value) {
  return WithModel([&](Model& m) {
    Target t;
    if (int e = Resolve(m, panel, control, &t)) return e;
    if (!HasNumber(t.control->kind)) {
      int v = 0;
      int r = GetIntValue(*t.control, &v);
      *value = v;
      return r;
    }
    *value = t.control->number;
    return 0;
  });
}

int GetCtrlVal(int panel, int control, std::string* value) {
  return WithModel([&](Model& m) {
    Target t;
    if (int e = Resolve(m, panel, control, &t)) return e;
    const Control& c = *t.control;
    if (HasText(c.kind)) *value = c.text;
    else if (c.kind == Kind::TextBox) *value = c.textbox->text;
    else if (c.kind == Kind::Ring && !c.items.empty()) *value = c.items[c.index].label;
    else return int(UIE_BAD_TYPE);
    return 0;
  });
}

int SetCtrlVal(int panel, int control, int value) {
  return WithModel([&](Model& m) {
    Target t;
    if (int e = Resolve(m, panel, control, &t)) return e;
    int r = SetIntValue(*t.control, value);
    if (r == 0) m.Touch(panel, control);
    return r;
  });
}

int SetCtrlVal(int panel, int control, double value) {
  return WithModel([&](Model& m) {
    Target t;
    if (int e = Resolve(m, panel, control, &t)) return e;
    int r = HasNumber(t.control->kind) ? SetNumber(*t.control, value)
                                       : SetIntValue(*t.control, static_cast<int>(value));
    if (r == 0) m.Touch(panel, control);
    return r;
  });
}

int SetCtrlVal(int panel, int control, std::string_view value) {
  TextBoxData::Room room;
  for (;;) {
    bool needRoom = false;
    int r = WithModel([&](Model& m) {
      Target t;
      if (int e = Resolve(m, panel, control, &t)) return e;
      Control& c = *t.control;
      if (HasText(c.kind)) {
        c.text = std::string(value);
      } else if (c.kind == Kind::TextBox) {
        needRoom = !c.textbox->MakeRoom(value, &room);
        if (needRoom) return 0;
        c.textbox->Append(value);
      } else {
        return int(UIE_BAD_TYPE);
      }
      m.Touch(panel, control);
      return 0;
    });
    if (!needRoom) return r;
    room.Prepare();
  }
}

int SetCtrlAttribute(int panel, int control, int attribute, int value) {
  return WithModel([&](Model& m) {
    Target t;
    if (int e = Resolve(m, panel, control, &t)) return e;
    Control& c = *t.control;
    switch (attribute) {
      case ATTR_DIMMED: c.dimmed = value != 0; break;
      case ATTR_VISIBLE: c.visible = value != 0; break;
      case ATTR_TEXT_BGCOLOR: c.text_bgcolor = value & 0xFFFFFF; break;
      case ATTR_ON_COLOR: c.on_color = value & 0xFFFFFF; break;
      case ATTR_WIDTH: c.width = value; break;
      case ATTR_HEIGHT: c.height = value; break;
      case ATTR_MAX_ENTRY_LENGTH: c.max_length = value; break;
      case ATTR_CTRL_MODE: c.read_only = value == VAL_INDICATOR; break;
      default: return int(UIE_BAD_ATTRIBUTE);
    }
    m.Touch(panel, control);
    return 0;
  });
}

int SetCtrlAttribute(int panel, int control, int attribute, std::string_view value) {
  return WithModel([&](Model& m) {
    Target t;
    if (int e = Resolve(m, panel, control, &t)) return e;
    if (attribute != ATTR_LABEL_TEXT) return int(UIE_BAD_ATTRIBUTE);
    t.control->label = std::string(value);
    m.Touch(panel, control);
    return 0;
  });
}

int GetCtrlAttribute(int panel, int control, int attribute, int* value) {
  return WithModel([&](Model& m) {
    Target t;
    if (int e = Resolve(m, panel, control, &t)) return e;
    const Control& c = *t.control;
    switch (attribute) {
      case ATTR_DIMMED: *value = c.dimmed; break;
      case ATTR_VISIBLE: *value = c.visible; break;
      case ATTR_TEXT_BGCOLOR: *value = c.text_bgcolor; break;
      case ATTR_ON_COLOR: *value = c.on_color; break;
      case ATTR_WIDTH: *value = c.width; break;
      case ATTR_HEIGHT: *value = c.height; break;
      case ATTR_MAX_ENTRY_LENGTH: *value = c.max_length; break;
      case ATTR_CTRL_MODE: *value = c.read_only ? VAL_INDICATOR : VAL_HOT; break;
      default: return int(UIE_BAD_ATTRIBUTE);
    }
    return 0;
  });
}

int GetCtrlAttribute(int panel, int control, int attribute, std::string* value) {
  return WithModel([&](Model& m) {
    Target t;
    if (int e = Resolve(m, panel, control, &t)) return e;
    if (attribute != ATTR_LABEL_TEXT) return int(UIE_BAD_ATTRIBUTE);
    *value = t.control->label;
    return 0;
  });
}

namespace {
template <typename F>
int WithRing(int panel, int control, bool touch, F&& f) {
  return WithModel([&](Model& m) {
    Target t;
    if (int e = Resolve(m, panel, control, &t)) return e;
    if (t.control->kind != Kind::Ring) return int(UIE_BAD_TYPE);
    int r = f(*t.control);
    if (r >= 0 && touch) m.Touch(panel, control);
    return r;
  });
}
}  // namespace

int ReplaceListItem(int panel, int control, int index, std::string_view label, int value) {
  return WithRing(panel, control, true, [&](Control& c) {
    if (index < 0 || index >= static_cast<int>(c.items.size())) return int(UIE_OUT_OF_RANGE);
    c.items[index] = {std::string(label), value};
    return 0;
  });
}

int InsertListItem(int panel, int control, int index, std::string_view label, int value) {
  return WithRing(panel, control, true, [&](Control& c) {
    int n = static_cast<int>(c.items.size());
    if (index < 0 || index > n) index = n;
    c.items.insert(c.items.begin() + index, RingItem{std::string(label), value});
    return 0;
  });
}

int GetNumListItems(int panel, int control, int* count) {
  return WithRing(panel, control, false, [&](Control& c) {
    *count = static_cast<int>(c.items.size());
    return 0;
  });
}

int GetLabelFromIndex(int panel, int control, int index, std::string* label) {
  return WithRing(panel, control, false, [&](Control& c) {
    if (index < 0 || index >= static_cast<int>(c.items.size())) return int(UIE_OUT_OF_RANGE);
    *label = c.items[index].label;
    return 0;
  });
}

int GetCtrlIndex(int panel, int control, int* index) {
  return WithRing(panel, control, false, [&](Control& c) {
    *index = c.index;
    return 0;
  });
}

int SetCtrlIndex(int panel, int control, int index) {
  return WithRing(panel, control, true, [&](Control& c) {
    if (index < 0 || index >= static_cast<int>(c.items.size())) return int(UIE_OUT_OF_RANGE);
    c.index = index;
    return 0;
  });
}

namespace {
template <typename F>
int WithTextBox(int panel, int control, bool touch, F&& f) {
  return WithModel([&](Model& m) {
    Target t;
    if (int e = Resolve(m, panel, control, &t)) return e;
    if (!t.control->textbox) return int(UIE_BAD_TYPE);
    int r = f(*t.control->textbox);
    if (r >= 0 && touch) m.Touch(panel, control);
    return r;
  });
}
}  // namespace

int ResetTextBox(int panel, int control, std::string_view text) {
  return WithTextBox(panel, control, true, [&](TextBoxData& tb) {
    tb.Reset(text);
    return 0;
  });
}

int GetNumTextBoxLines(int panel, int control, int* lines) {
  return WithTextBox(panel, control, false, [&](TextBoxData& tb) {
    *lines = tb.LineCount();
    return 0;
  });
}

int GetTextBoxLine(int panel, int control, int index, std::string* line) {
  return WithTextBox(panel, control, false, [&](TextBoxData& tb) {
    if (index < 0 || index >= tb.LineCount()) return int(UIE_OUT_OF_RANGE);
    *line = tb.Line(index);
    return 0;
  });
}

namespace {
template <typename F>
int WithTable(int panel, int control, bool touch, F&& f) {
  return WithModel([&](Model& m) {
    Target t;
    if (int e = Resolve(m, panel, control, &t)) return e;
    if (!t.control->table) return int(UIE_BAD_TYPE);
    int r = f(*t.control->table);
    if (r >= 0 && touch) m.Touch(panel, control);
    return r;
  });
}

Cell NewCell(const Column& col, int cellType) {
  Cell c;
  c.type = cellType;
  (void)col;
  return c;
}
}  // namespace

int InsertTableColumns(int panel, int control, int index, int count, int cellType) {
  return WithTable(panel, control, true, [&](TableData& t) {
    int n = static_cast<int>(t.columns.size());
    if (index == -1) index = n + 1;
    if (index < 1 || index > n + 1 || count < 0) return int(UIE_OUT_OF_RANGE);
    for (int k = 0; k < count; ++k) {
      t.columns.insert(t.columns.begin() + (index - 1), Column{});
      for (auto& row : t.rows) row.insert(row.begin() + (index - 1), NewCell(Column{}, cellType));
    }
    ++t.structure_generation;
    return 0;
  });
}

int InsertTableRows(int panel, int control, int index, int count, int cellType) {
  return WithTable(panel, control, true, [&](TableData& t) {
    int n = static_cast<int>(t.rows.size());
    if (index == -1) index = n + 1;
    if (index < 1 || index > n + 1 || count < 0) return int(UIE_OUT_OF_RANGE);
    for (int k = 0; k < count; ++k) {
      std::vector<Cell> row;
      row.reserve(t.columns.size());
      for (const auto& col : t.columns) row.push_back(NewCell(col, cellType));
      t.rows.insert(t.rows.begin() + (index - 1), std::move(row));
    }
    ++t.structure_generation;
    return 0;
  });
}

int DeleteTableColumns(int panel, int control, int index, int count) {
  return WithTable(panel, control, true, [&](TableData& t) {
    int n = static_cast<int>(t.columns.size());
    if (n == 0 && count == -1) return 0;
    if (index < 1 || index > n) return int(UIE_OUT_OF_RANGE);
    if (count == -1 || index - 1 + count > n) count = n - (index - 1);
    t.columns.erase(t.columns.begin() + (index - 1), t.columns.begin() + (index - 1 + count));
    for (auto& row : t.rows) {
      row.erase(row.begin() + (index - 1), row.begin() + (index - 1 + count));
    }
    ++t.structure_generation;
    return 0;
  });
}

int DeleteTableRows(int panel, int control, int index, int count) {
  return WithTable(panel, control, true, [&](TableData& t) {
    int n = static_cast<int>(t.rows.size());
    if (n == 0 && count == -1) return 0;
    if (index < 1 || index > n) return int(UIE_OUT_OF_RANGE);
    if (count == -1 || index - 1 + count > n) count = n - (index - 1);
    t.rows.erase(t.rows.begin() + (index - 1), t.rows.begin() + (index - 1 + count));
    ++t.structure_generation;
    return 0;
  });
}

int GetNumTableRows(int panel, int control, int* rows) {
  return WithTable(panel, control, false, [&](TableData& t) {
    *rows = static_cast<int>(t.rows.size());
    return 0;
  });
}

int GetNumTableColumns(int panel, int control, int* columns) {
  return WithTable(panel, control, false, [&](TableData& t) {
    *columns = static_cast<int>(t.columns.size());
    return 0;
  });
}

int GetTableCellVal(int panel, int control, Point cell, std::string* value) {
  return WithTable(panel, control, false, [&](TableData& t) {
    if (!ValidCell(t, cell)) return int(UIE_OUT_OF_RANGE);
    *value = t.rows[cell.y - 1][cell.x - 1].value;
    return 0;
  });
}

int SetTableCellVal(int panel, int control, Point cell, std::string_view value) {
  return WithTable(panel, control, true, [&](TableData& t) {
    if (!ValidCell(t, cell)) return int(UIE_OUT_OF_RANGE);
    t.rows[cell.y - 1][cell.x - 1].value = std::string(value);
    return 0;
  });
}

int GetActiveTableCell(int panel, int control, Point* cell) {
  return WithTable(panel, control, false, [&](TableData& t) {
    *cell = t.active;
    return 0;
  });
}

int SetActiveTableCell(int panel, int control, Point cell) {
  return WithTable(panel, control, true, [&](TableData& t) {
    if (!ValidCell(t, cell)) return int(UIE_OUT_OF_RANGE);
    t.active = cell;
    return 0;
  });
}

int SetTableCellAttribute(int panel, int control, Point cell, int attribute, int value) {
  return WithTable(panel, control, true, [&](TableData& t) {
    if (!ValidCell(t, cell)) return int(UIE_OUT_OF_RANGE);
    return ApplyCellAttribute(t, t.rows[cell.y - 1][cell.x - 1], cell.x, attribute, value);
  });
}

int GetTableCellAttribute(int panel, int control, Point cell, int attribute, int* value) {
  return WithTable(panel, control, false, [&](TableData& t) {
    if (!ValidCell(t, cell)) return int(UIE_OUT_OF_RANGE);
    const Cell& c = t.rows[cell.y - 1][cell.x - 1];
    switch (attribute) {
      case ATTR_CELL_TYPE: *value = c.type; return 0;
      case ATTR_CELL_MODE:
        *value = c.mode >= 0 ? c.mode : t.columns[cell.x - 1].default_mode;
        return 0;
      case ATTR_TEXT_BGCOLOR: *value = c.bgcolor >= 0 ? c.bgcolor : VAL_WHITE; return 0;
      default: return int(UIE_BAD_ATTRIBUTE);
    }
  });
}

int SetTableCellRangeAttribute(int panel, int control, Rect range, int attribute, int value) {
  return WithTable(panel, control, true, [&](TableData& t) {
    if (range.height < 0 || range.width < 0) return int(UIE_OUT_OF_RANGE);
    for (int r = range.top; r < range.top + range.height; ++r) {
      for (int c = range.left; c < range.left + range.width; ++c) {
        if (!ValidCell(t, {c, r})) return int(UIE_OUT_OF_RANGE);
      }
    }
    for (int r = range.top; r < range.top + range.height; ++r) {
      for (int c = range.left; c < range.left + range.width; ++c) {
        int e = ApplyCellAttribute(t, t.rows[r - 1][c - 1], c, attribute, value);
        if (e < 0) return e;
      }
    }
    return 0;
  });
}

int SetTableColumnAttribute(int panel, int control, int column, int attribute, int value) {
  return WithTable(panel, control, true, [&](TableData& t) {
    if (column < 1 || column > static_cast<int>(t.columns.size())) return int(UIE_OUT_OF_RANGE);
    Column& c = t.columns[column - 1];
    switch (attribute) {
      case ATTR_COLUMN_WIDTH: c.width = value; break;
      case ATTR_USE_LABEL_TEXT: c.use_label = value != 0; break;
      case ATTR_CELL_DEFAULT_MODE: c.default_mode = value; break;
      case ATTR_MAX_ENTRY_LENGTH: c.max_length = value; break;
      case ATTR_HEADER_HIDDEN: c.header_hidden = value; break;
      default: return int(UIE_BAD_ATTRIBUTE);
    }
    ++t.structure_generation;
    return 0;
  });
}

int SetTableColumnAttribute(int panel, int control, int column, int attribute,
                            std::string_view value) {
  return WithTable(panel, control, true, [&](TableData& t) {
    if (column < 1 || column > static_cast<int>(t.columns.size())) return int(UIE_OUT_OF_RANGE);
    if (attribute != ATTR_LABEL_TEXT) return int(UIE_BAD_ATTRIBUTE);
    t.columns[column - 1].header = std::string(value);
    ++t.structure_generation;
    return 0;
  });
}

int GetTableColumnAttribute(int panel, int control, int column, int attribute, int* value) {
  return WithTable(panel, control, false, [&](TableData& t) {
    if (column < 1 || column > static_cast<int>(t.columns.size())) return int(UIE_OUT_OF_RANGE);
    const Column& c = t.columns[column - 1];
    switch (attribute) {
      case ATTR_COLUMN_WIDTH: *value = c.width; return 0;
      case ATTR_USE_LABEL_TEXT: *value = c.use_label; return 0;
      case ATTR_CELL_DEFAULT_MODE: *value = c.default_mode; return 0;
      case ATTR_MAX_ENTRY_LENGTH: *value = c.max_length; return 0;
      case ATTR_HEADER_HIDDEN: *value = c.header_hidden; return 0;
      default: return int(UIE_BAD_ATTRIBUTE);
    }
  });
}

int GetTableColumnAttribute(int panel, int control, int column, int attribute,
                            std::string* value) {
  return WithTable(panel, control, false, [&](TableData& t) {
    if (column < 1 || column > static_cast<int>(t.columns.size())) return int(UIE_OUT_OF_RANGE);
    if (attribute != ATTR_LABEL_TEXT) return int(UIE_BAD_ATTRIBUTE);
    *value = t.columns[column - 1].header;
    return 0;
  });
}

int InsertTableCellRingItem(int panel, int control, Point cell, int index,
                            std::string_view item) {
  return WithTable(panel, control, true, [&](TableData& t) {
    if (!ValidCell(t, cell)) return int(UIE_OUT_OF_RANGE);
    Cell& c = t.rows[cell.y - 1][cell.x - 1];
    if (c.type != VAL_CELL_RING) return int(UIE_BAD_TYPE);
    int n = static_cast<int>(c.ring_items.size());
    if (index < 0 || index > n) index = n;
    c.ring_items.insert(c.ring_items.begin() + index, std::string(item));
    return 0;
  });
}

int GetNumTableCellRingItems(int panel, int control, Point cell, int* count) {
  return WithTable(panel, control, false, [&](TableData& t) {
    if (!ValidCell(t, cell)) return int(UIE_OUT_OF_RANGE);
    *count = static_cast<int>(t.rows[cell.y - 1][cell.x - 1].ring_items.size());
    return 0;
  });
}

int GetTableCellRingItem(int panel, int control, Point cell, int index, std::string* item) {
  return WithTable(panel, control, false, [&](TableData& t) {
    if (!ValidCell(t, cell)) return int(UIE_OUT_OF_RANGE);
    const auto& items = t.rows[cell.y - 1][cell.x - 1].ring_items;
    if (index < 0 || index >= static_cast<int>(items.size())) return int(UIE_OUT_OF_RANGE);
    *item = items[index];
    return 0;
  });
}

int MessagePopup(std::string_view title, std::string_view message) {
  auto f = CurrentFrontEnd();
  return f ? f->MessagePopup(title, message) : int(UIE_NO_FRONT_END);
}

int ConfirmPopup(std::string_view title, std::string_view message) {
  auto f = CurrentFrontEnd();
  return f ? f->ConfirmPopup(title, message) : int(UIE_NO_FRONT_END);
}

int FileSelectPopup(std::string_view defaultDirectory, std::string_view defaultFile,
                    std::string_view filePattern, std::string_view title, int buttonType,
                    std::string* path) {
  auto f = CurrentFrontEnd();
  if (!f) return UIE_NO_FRONT_END;
  return f->FileSelectPopup(defaultDirectory, defaultFile, filePattern, title, buttonType, path);
}

int SetMouseCursor(int cursor) {
  if (auto f = CurrentFrontEnd()) f->SetMouseCursor(cursor);
  return 0;
}

int ProcessDrawEvents() {
  if (auto f = CurrentFrontEnd()) f->ProcessDrawEvents();
  return 0;
}

int ProcessSystemEvents() {
  if (auto f = CurrentFrontEnd()) f->ProcessSystemEvents();
  return 0;
}

int RunUserInterface() {
  auto f = CurrentFrontEnd();
  return f ? f->Run() : int(UIE_NO_FRONT_END);
}

int QuitUserInterface(int value) {
  if (auto f = CurrentFrontEnd()) f->Quit(value);
  return 0;
}

// Panel state: a text file of sections "[N]" with NAME=value lines for the
// panel's own value-carrying controls. Saving rewrites the file through a
// temporary so that a failed save never leaves a half-written state behind.
int SavePanelState(int panel, std::string_view file, int stateIndex) {
  std::string section = WithModel([&](Model& m) {
    std::ostringstream out;
    Panel* p = m.FindPanel(panel);
    if (!p) return std::string();
    out << "[" << stateIndex << "] " << p->name << "\n";
    for (const Control& c : p->controls) {
      if (c.name.empty()) continue;
      switch (c.kind) {
        case Kind::String:
          out << c.name << "=" << EscapeState(c.text) << "\n";
          break;
        case Kind::Ring: {
          int v = 0;
          if (GetIntValue(c, &v) == 0) out << c.name << "=" << v << "\n";
          break;
        }
        case Kind::Numeric:
        case Kind::CheckBox:
        case Kind::Radio: {
          char buf[64];
          std::snprintf(buf, sizeof buf, "%.17g", c.number);
          out << c.name << "=" << buf << "\n";
          break;
        }
        default:
          break;
      }
    }
    return out.str();
  });
  if (section.empty()) return UIE_NO_PANEL;

  // Keep the other state indices the file holds.
  std::string path(file);
  std::string kept;
  {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    bool skipping = false;
    while (in && std::getline(in, line)) {
      if (!line.empty() && line[0] == '[') {
        skipping = line.rfind("[" + std::to_string(stateIndex) + "]", 0) == 0;
      }
      if (!skipping) kept += line + "\n";
    }
  }
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return UIE_FILE;
    out << kept << section;
    out.flush();
    if (!out) return UIE_FILE;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return UIE_FILE;
  }
  return 0;
}

int RecallPanelState(int panel, std::string_view file, int stateIndex) {
  std::ifstream in{std::string(file), std::ios::binary};
  if (!in) return UIE_FILE;
  std::vector<std::pair<std::string, std::string>> values;
  std::string line;
  bool inSection = false;
  bool found = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      inSection = line.rfind("[" + std::to_string(stateIndex) + "]", 0) == 0;
      found = found || inSection;
      continue;
    }
    if (!inSection) continue;
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    values.emplace_back(line.substr(0, eq), UnescapeState(line.substr(eq + 1)));
  }
  if (!found) return UIE_FILE;
  return WithModel([&](Model& m) {
    Panel* p = m.FindPanel(panel);
    if (!p) return int(UIE_NO_PANEL);
    for (const auto& [name, value] : values) {
      for (Control& c : p->controls) {
        if (c.name != name) continue;
        // A damaged value leaves the control as the resource file made it.
        char* end = nullptr;
        double v = std::strtod(value.c_str(), &end);
        bool numeric = end != value.c_str() && *end == '\0';
        if (c.kind == Kind::String) {
          c.text = c.max_length >= 0 ? value.substr(0, c.max_length) : value;
        } else if (numeric && c.kind == Kind::Ring) {
          SetIntValue(c, static_cast<int>(v));
        } else if (numeric && HasNumber(c.kind)) {
          SetNumber(c, v);
        }
        m.Touch(panel, c.id);
      }
    }
    return 0;
  });
}

int CallCtrlCallback(int panel, int control, int event, int eventData1, int eventData2,
                     int* callbackResult) {
  int r = DispatchControlEvent(panel, control, event, eventData1, eventData2);
  if (callbackResult) *callbackResult = r;
  return 0;
}
