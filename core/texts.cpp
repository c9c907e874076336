/*
 * Picks the current language's form of a BilingualText and passes it to the user-interface calls:
 * popups, the status display, the programming log, control values, labels and the file dialog.
 * Each helper that takes a BilingualText asks bilingual_text first and skips its call when that
 * gives nothing.
 */
#include "core/texts.h"

#include "platform/userint.h"

std::optional<std::string_view> bilingual_text(const BilingualText& text) {
  switch (language.load()) {
    case 0: return text.german;
    case 1: return text.english;
    default: return std::nullopt;
  }
}

void show_message_popup(std::string_view title, std::string_view text) {
  MessagePopup(title, text);
}

bool confirm_popup(const BilingualText& title, const BilingualText& question) {
  std::optional<std::string_view> t = bilingual_text(title);
  std::optional<std::string_view> q = bilingual_text(question);
  // Short-circuits: when either text has no form, ConfirmPopup is never called and the answer is
  // false. Only a return of 1 counts as yes.
  return t && q && ConfirmPopup(*t, *q) == 1;
}

void status_busy(const BilingualText& busy_text) {
  // The LED turns yellow even when the text has no form, so the old status text stays beside it.
  SetCtrlAttribute(main_panel, MAINPANEL_STATUS_LED, ATTR_ON_COLOR, VAL_YELLOW);
  if (std::optional<std::string_view> t = bilingual_text(busy_text)) {
    SetCtrlVal(main_panel, MAINPANEL_STATUS_TEXT, *t);
  }
}

void log_reset(const BilingualText& text) {
  if (std::optional<std::string_view> t = bilingual_text(text)) {
    ResetTextBox(textbox_panel, TEXTBOXPANEL_LOG, *t);
  }
}

void append_to_log(std::string_view text) { SetCtrlVal(textbox_panel, TEXTBOXPANEL_LOG, text); }

void log_append(std::string_view same_in_both_languages) { append_to_log(same_in_both_languages); }

void set_text(int panel, int control, const BilingualText& text) {
  if (std::optional<std::string_view> t = bilingual_text(text)) SetCtrlVal(panel, control, *t);
}

std::optional<std::string> file_dialog(std::string_view pattern, std::string_view title) {
  std::string path;
  int result = FileSelectPopup("", pattern, pattern, title, VAL_OK_BUTTON, &path);
  // Stored whatever the result, including a cancel.
  link_status = result;
  // Only these two results give a path; a cancel or any other result gives nothing.
  if (result != VAL_EXISTING_FILE_SELECTED && result != VAL_NEW_FILE_SELECTED) return std::nullopt;
  return path;
}

void set_label(int panel, int control, const BilingualText& text) {
  if (std::optional<std::string_view> t = bilingual_text(text)) {
    SetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, *t);
  }
}
