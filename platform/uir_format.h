// The resource file: a line-oriented text that a person can read and edit.
//
//   # comment
//   panel MAINPANEL resource 1 size 980 700 title "Window title" callback mainpanel_callback
//   ring MAINPANEL_LANGUAGE at 20 30 size 120 24 label "Sprache" item "Deutsch" 0 item "English" 1 value 0 callback select_language
//   tab MAINPANEL_TAB at 10 80 size 960 560
//   page TAB_PROGRAM in MAINPANEL_TAB label "Loggerprogramm"
//   table TAB_PROGRAM_TABLE at 10 10 size 545 400 callback logger_table_callback
//
// A line starts with a kind and a NAME ("-" for an anonymous decoration),
// followed by keys:
//   at X Y | size W H | label "t" | title "t" | value "t"|N | item "label" N (repeats)
//   callback NAME | maxlen N | range MIN MAX | font N | digits N | resource N | in TABCONTROL
//   owner PANEL | clear_of CONTROL (repeats)
//   flags: masked dimmed hidden indicator bold double
// A panel's owner, a panel defined above it, owns its window: the window
// stays in front of the owner's while both are shown, as a tool window of
// it. A panel's clear_of names a control defined above it, on another panel
// or page, that the user needs in view while the panel's window is open
// (the rings that drive a preview, the table a log reports on): the window
// opens clear of the named controls that are shown, where the screen leaves
// room. Controls belong to the panel or page line above them. Quoted texts
// are UTF-8 with the escapes \n \" \\ and are held as Windows-1252 after
// parsing.
//
// Ids: panels keep their resource numbers; tab pages are numbered after the
// highest panel resource number in file order; named controls get ids from 2
// upwards in file order, unique across the file. The loader and the header
// generator both number through this parser, so the two cannot drift.
#pragma once

#include <string>
#include <vector>

#include "platform/ui_kinds.h"

namespace platform::uir {

struct ControlDef {
  ui::Kind kind = ui::Kind::TextMsg;
  std::string name;  // empty: anonymous
  int id = 0;
  int x = 0, y = 0, width = 100, height = 24;
  std::string label;
  bool has_value = false;
  std::string value;  // as written; numbers parsed by the loader
  std::vector<ui::RingItem> items;
  std::string callback;
  int max_length = -1;
  bool has_range = false;
  double min_value = 0, max_value = 0;
  int font_size = 0;
  int digits = 0;  // numbers: at least this many digits, leading zeros
  bool masked = false, dimmed = false, hidden = false, indicator = false, bold = false,
       is_double = false;
  std::vector<std::string> pages;  // tab: page names, filled from the page lines
  int line = 0;
};

struct PanelDef {
  std::string name;
  int resource_id = 0;
  bool is_page = false;
  std::string parent_tab;  // pages: the tab control's name
  std::string title;       // pages: the page label
  int width = 400, height = 300;
  std::string callback;
  std::string owner;       // panels: the panel that owns the window, or empty
  std::vector<std::string> clear_of;  // panels: controls the window opens clear of
  std::vector<ControlDef> controls;
  int line = 0;
};

struct ResourceFile {
  std::vector<PanelDef> panels;  // top-level panels and pages, in file order
  const PanelDef* FindByResource(int id) const;
  const PanelDef* FindByName(const std::string& name) const;
  const ControlDef* FindControl(const std::string& name) const;  // a named one
};

// Parses the text; on error returns false and sets error to "line N: why".
bool Parse(const std::string& utf8Text, ResourceFile* out, std::string* error);
bool ParseFile(const std::string& path, ResourceFile* out, std::string* error);

const char* KindName(ui::Kind kind);

}  // namespace platform::uir
