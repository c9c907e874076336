// The language switch: every fixed text of the main window in German or
// English. The texts are data (core/texts.h), written in table order, so the
// order of the writes stays the same in both languages.
#include <span>
#include <string>
#include <string_view>

#include "core/callbacks.h"
#include "core/state.h"
#include "core/texts.h"
#include "platform/frontend.h"
#include "platform/userint.h"
#include "programming/measurement_table.h"
#include "ui/Pendral_V2_6.h"

namespace {

using texts::ControlText;
using texts::Place;

std::string_view pick(bool english, const BilingualText& text) {
  return english ? text.english : text.german;
}

void write_control_text(const ControlText& t, bool english) {
  std::string_view text = pick(english, t.text);
  switch (t.place) {
    case Place::Title:
      SetPanelAttribute(*t.panel, ATTR_TITLE, text);
      break;
    case Place::PageLabel:
      SetTabPageAttribute(*t.panel, MAINPANEL_TAB, t.control, ATTR_LABEL_TEXT, text);
      break;
    case Place::Label:
      SetCtrlAttribute(*t.panel, t.control, ATTR_LABEL_TEXT, text);
      break;
    case Place::Text:
    case Place::EntryText:
      SetCtrlVal(*t.panel, t.control, text);
      break;
  }
}

void write_column_headers(bool english, int type) {
  std::span<const BilingualText> headers;
  if (is_rs485_type(type)) headers = texts::rs485_headers;
  else if (is_sdi12_type(type)) headers = texts::sdi12_headers;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    int column = static_cast<int>(i) + 1;
    SetTableColumnAttribute(tab_program, TAB_PROGRAM_TABLE, column, ATTR_USE_LABEL_TEXT, 1);
    SetTableColumnAttribute(tab_program, TAB_PROGRAM_TABLE, column, ATTR_LABEL_TEXT,
                            pick(english, headers[i]));
  }
}

// A row counts as active only by its exact Active word in either language;
// anything else (other case, blanks, a loaded text) is rewritten as inactive.
void rewrite_active_cells(bool english) {
  int rows = 0;
  GetNumTableRows(tab_program, TAB_PROGRAM_TABLE, &rows);
  // Hidden while up to 200 cells change, so the table redraws once.
  SetCtrlAttribute(tab_program, TAB_PROGRAM_TABLE, ATTR_VISIBLE, 0);
  for (int row = 1; row <= rows; ++row) {
    Point cell = MakePoint(kActiveColumn, row);
    std::string text;
    GetTableCellVal(tab_program, TAB_PROGRAM_TABLE, cell, &text);
    const BilingualText& word = is_active_text(text) ? texts::active_word : texts::inactive_word;
    SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, cell, pick(english, word));
  }
  SetCtrlAttribute(tab_program, TAB_PROGRAM_TABLE, ATTR_VISIBLE, 1);
}

void write_all_texts(bool english, int type) {
  for (const ControlText& t : texts::control_texts) write_control_text(t, english);
  write_column_headers(english, type);
  rewrite_active_cells(english);
  for (const texts::RingItemText& item : texts::ring_items) {
    ReplaceListItem(tab_readout, item.control, item.index, pick(english, item.text), item.value);
  }
}

}  // namespace

CTRL_CALLBACK(select_language) {
  if (event != EVENT_COMMIT) return 0;

  int lang = 0;
  GetCtrlVal(main_panel, MAINPANEL_LANGUAGE, &lang);
  language = lang;
  int type = 0;
  GetCtrlVal(main_panel, MAINPANEL_LOGGER_TYPE, &type);
  logger_type = type;

  SetCtrlVal(tab_misc, TAB_MISC_ERASE_STATUS, "");

  // Any other value is no language: every text stays as it was.
  if (lang == 0 || lang == 1) {
    platform::ui::SetPopupLanguage(lang);
    write_all_texts(lang == 1, type);
  }
  return 0;
}
