/*
 * Builds panels in the shared UI model from a parsed resource file and implements the panel-level
 * calls on them. LoadPanel parses the resource file and hands it to BuildPanel. Under the model's
 * lock, BuildPanel turns each control definition into a Control with MakeControl and gives each
 * new panel the next handle from next_handle. Each page named by a Tab control becomes a panel of
 * its own, whose parent is the tab's panel. The other calls look up a panel or tab control by
 * handle and return a UIE code when it is missing or of the wrong kind. After each change they
 * mark the panel or control with TouchPanel or Touch.
 */
#include <cstdio>
#include <cstdlib>

#include "platform/callback_registry.h"
#include "platform/resource_path.h"
#include "platform/ui_model.h"
#include "platform/uir_format.h"

namespace platform::ui {
namespace {

// Copies a resource definition into a model Control: visible is the inverse of hidden and
// read_only comes from indicator. A gauge always holds doubles and gets the range 0..100 when its
// definition gives none.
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
  c.digits = d.digits;
  c.max_length = d.max_length;
  c.is_double = d.is_double || d.kind == Kind::Gauge;
  c.items = d.items;
  c.callback_name = d.callback;
  // A callback is looked up only when the definition names one; otherwise the control keeps the
  // default one.
  if (!d.callback.empty()) c.callback = FindControlCallback(d.callback);
  if (d.has_range) {
    c.min_value = d.min_value;
    c.max_value = d.max_value;
  } else if (d.kind == Kind::Gauge) {
    c.min_value = 0;
    c.max_value = 100;
  }
  // The table and text box data are created before the initial value is applied, because the
  // TextBox branch below calls Reset on textbox.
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
      // strtod reads text that is not a number as 0.
      double v = std::strtod(d.value.c_str(), nullptr);
      if (d.kind == Kind::Ring) {
        // A ring's value is truncated toward zero before SetIntValue, so "2.7" is offered as 2.
        SetIntValue(c, static_cast<int>(v));
      } else {
        SetNumber(c, v);
      }
    }
  }
  return c;
}

}  // namespace
}  // namespace platform::ui

using namespace platform::ui;  // NOLINT

// The file name goes through FindResourceFile, and the file is parsed anew on every call. A parse
// failure is printed to stderr and returned as UIE_RESOURCE_FILE.
int LoadPanel(int parent, std::string_view file, int resourceId) {
  (void)parent;  // every panel of this program is top-level
  platform::uir::ResourceFile res;
  std::string error;
  if (!platform::uir::ParseFile(FindResourceFile(file), &res, &error)) {
    std::fprintf(stderr, "resource file: %s\n", error.c_str());
    return UIE_RESOURCE_FILE;
  }
  return platform::ui::BuildPanel(res, resourceId);
}

int platform::ui::BuildPanel(const platform::uir::ResourceFile& res, int resourceId) {
  const platform::uir::PanelDef* def = res.FindByResource(resourceId);
  // Only top-level panels can be loaded: an id that names a tab page, or no panel at all, gives
  // UIE_NO_SUCH_PANEL.
  if (!def || def->is_page) return UIE_NO_SUCH_PANEL;

  // The panel and all its pages are built inside one WithModel call, so they are added to the
  // model together.
  return WithModel([&](Model& m) {
    // Creates one panel under the next handle, copies its definition and stores it in m.panels
    // under that handle. Top-level panels pass 0 for both parentHandle and parentControl.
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
      p.owner = d.owner;
      p.clear_of = d.clear_of;
      p.callback_name = d.callback;
      if (!d.callback.empty()) p.callback = FindPanelCallback(d.callback);
      for (const auto& cd : d.controls) p.controls.push_back(MakeControl(cd));
      // The handle is read before p is moved into the map.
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
        // Pages take handles after their panel's, in order: if the panel gets 5 and a tab has two
        // pages, the pages get 6 and 7.
        int pageHandle = build(*pageDef, handle, cd.id);
        Control* tab = m.FindPanel(handle)->Find(cd.id);
        // pages and page_labels grow together, so index i of each refers to the same page;
        // GetPanelHandleFromTabPage and SetTabPageAttribute index them by page number.
        tab->pages.push_back(pageHandle);
        tab->page_labels.push_back(pageDef->title);
      }
    }
    return handle;
  });
}

// Only the visible flag changes; the panel's contents are left as they are.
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

// The handles are collected first and erased afterwards, because erasing from m.panels while
// iterating over it would break the loop. Only direct children are removed with the panel, one
// level deep, which covers the tab pages BuildPanel creates.
int DiscardPanel(int panel) {
  return WithModel([&](Model& m) {
    if (!m.FindPanel(panel)) return int(UIE_NO_PANEL);
    std::vector<int> gone{panel};
    for (auto& [h, p] : m.panels) {
      if (p.parent == panel) gone.push_back(h);
    }
    for (int h : gone) {
      m.panels.erase(h);
      // Each removed handle is touched after its erase.
      m.TouchPanel(h);
    }
    return 0;
  });
}

// The page index is checked against pages; on any error *tabPanel is left unchanged.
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

// The active page is stored as the tab control's int value, and the control is touched only when
// SetIntValue accepted it.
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

// Reads back the int value that SetActiveTabPage stores; no check for the tab kind is made here.
int GetActiveTabPage(int panel, int tabControl, int* page) {
  return GetCtrlVal(panel, tabControl, page);
}

int SetTabPageAttribute(int panel, int tabControl, int page, int attribute,
                        std::string_view value) {
  return WithModel([&](Model& m) {
    Target t;
    if (int e = Resolve(m, panel, tabControl, &t)) return e;
    if (t.control->kind != Kind::Tab) return int(UIE_BAD_TYPE);
    // The label text is the only page attribute that can be set.
    if (attribute != ATTR_LABEL_TEXT) return int(UIE_BAD_ATTRIBUTE);
    if (page < 0 || page >= static_cast<int>(t.control->page_labels.size())) {
      return int(UIE_OUT_OF_RANGE);
    }
    t.control->page_labels[page] = std::string(value);
    m.Touch(panel, tabControl);
    return 0;
  });
}

// Width, height and visibility are accepted; any nonzero value makes the panel visible. Other
// attributes return UIE_BAD_ATTRIBUTE without touching the panel.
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

// The title is the only text attribute a panel takes.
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
