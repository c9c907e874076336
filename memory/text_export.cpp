// The read-out's data in the form the user picks: the preview window with the
// first ten converted lines, and the text file with every converted line.
#include <algorithm>
#include <string>

#include "core/callbacks.h"
#include "core/state.h"
#include "core/texts.h"
#include "link/lease.h"
#include "link/link.h"
#include "memory/export_conversion.h"
#include "platform/formatio.h"
#include "platform/keep_alive.h"
#include "platform/userint.h"
#include "ui/Pendral_V2_6.h"

namespace {

constexpr int kPreviewLines = 10;
// The close button stands above the text, so the text never covers it.
constexpr int kPreviewCloseRow = 36;
constexpr int kPreviewMargin = 9;
// A long export lets the window paint every this many lines.
constexpr int kKeepAliveLines = 4096;
// The text file goes out in blocks of about this size.
constexpr std::size_t kBlockBytes = 256 * 1024;
// The line end WriteLine writes in text mode.
constexpr std::string_view kTextLineEnd = "\r\n";

int readout_line_count() {
  int n = 0;
  GetNumTextBoxLines(tab_readout, TAB_READOUT_DATA, &n);
  return n;
}

}  // namespace

CTRL_CALLBACK(show_preview_panel) {
  if (event != EVENT_COMMIT) return 0;
  int shown = 0;
  GetCtrlVal(tab_readout, TAB_READOUT_PREVIEW, &shown);
  if (shown != 0) {
    DisplayPanel(preview_panel);
    CallCtrlCallback(tab_readout, TAB_READOUT_SEPARATOR, EVENT_COMMIT, 0, 0, nullptr);
  } else {
    HidePanel(preview_panel);
  }
  return 0;
}

CTRL_CALLBACK(hide_preview_panel) {
  if (event != EVENT_COMMIT) return 0;
  HidePanel(preview_panel);
  SetCtrlVal(tab_readout, TAB_READOUT_PREVIEW, 0);
  return 0;
}

CTRL_CALLBACK(select_formatierung) {
  if (event != EVENT_COMMIT) return 0;
  auto line = port_check();
  if (!line) return 0;
  const ExportLineConversion export_line_conversion(read_export_settings(), ExportCaller::Preview);
  const int m = std::min(readout_line_count(), kPreviewLines);
  ResetTextBox(preview_panel, PREVIEWPANEL_TEXT, "");
  std::string converted;
  for (int i = 0; i < m; ++i) {
    GetTextBoxLine(tab_readout, TAB_READOUT_DATA, i, &text_buffer);
    converted.clear();
    export_line_conversion(text_buffer, &converted);
    // Nothing goes between the lines: each keeps the CR that ends it.
    SetCtrlVal(preview_panel, PREVIEWPANEL_TEXT, converted);
  }
  SetCtrlVal(preview_panel, PREVIEWPANEL_TEXT, texts::preview_more);
  return 0;
}

PANEL_CALLBACK(preview_panel_callback) {
  if (event != EVENT_PANEL_SIZING) return 0;
  int width = 0, height = 0;
  GetPanelAttribute(preview_panel, ATTR_WIDTH, &width);
  GetPanelAttribute(preview_panel, ATTR_HEIGHT, &height);
  SetCtrlAttribute(preview_panel, PREVIEWPANEL_TEXT, ATTR_WIDTH,
                   std::max(width - kPreviewMargin, 0));
  SetCtrlAttribute(preview_panel, PREVIEWPANEL_TEXT, ATTR_HEIGHT,
                   std::max(height - kPreviewMargin - kPreviewCloseRow, 0));
  return 0;
}

CTRL_CALLBACK(save_logger_flash_content_to_textfile) {
  if (event != EVENT_COMMIT) return 0;
  // The read-out text stays as it is while it is written out; a refused
  // export asks for no file.
  auto operation = take_line();
  if (!operation) return 0;
  std::optional<std::string> path =
      file_dialog(texts::text_export_pattern, texts::text_export_dialog_title);
  if (!path) return 0;

  // Written whole or not at all: a chosen file that exists keeps its old
  // content until every line is written and on the disk (but see below).
  FileHandle file(OpenFile(*path, VAL_WRITE_ONLY, VAL_TRUNCATE | VAL_WHOLE_OR_NOTHING, VAL_ASCII));
  if (!file.ok()) {
    error_popup(texts::export_error_title, texts::text_export_open_failed);
    return 0;
  }
  // A folder that takes no new file gets the file written in place, so a
  // failure cannot promise the older file any more.
  const BilingualText& write_failed = WritesInPlace(file.get())
                                          ? texts::text_export_write_failed_in_place
                                          : texts::text_export_write_failed;
  ReadoutLines lines;
  const ExportLineConversion export_line_conversion(read_export_settings(), ExportCaller::TextFile);
  // The lines go out in blocks, each written with one WriteLine: the line
  // ends inside a block are the ones WriteLine writes in text mode, and it
  // ends the block with the last one. A block that fails ends the export.
  std::string block;
  block.reserve(kBlockBytes + kBlockBytes / 4);
  std::string_view data_line;
  bool more = lines.Next(&data_line);
  for (int i = 1; more; ++i) {
    export_line_conversion(data_line, &block);
    more = lines.Next(&data_line);
    if (more && block.size() < kBlockBytes) {
      block += kTextLineEnd;
    } else {
      link_status = WriteLine(file.get(), block, static_cast<int>(block.size()));
      if (link_status < 0) {
        error_popup(texts::export_error_title, write_failed);
        return 0;  // the handle drops what was written
      }
      block.clear();
    }
    if (i % kKeepAliveLines == 0) platform::KeepWindowAlive();
  }
  if (file.Close() < 0) error_popup(texts::export_error_title, write_failed);
  return 0;
}
