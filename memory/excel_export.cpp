// The read-out's data as a spreadsheet: each data line one sheet row, its
// time stamp as text in column A, its values as numbers in columns B to Z.
// Rows are numbered by the lines that hold a comma, so a line without one
// (the empty-memory notice, a stray line) leaves no empty row behind.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

#include <locale.h>

#include "core/callbacks.h"
#include "core/state.h"
#include "core/texts.h"
#include "link/lease.h"
#include "memory/export_conversion.h"
#include "platform/encoding.h"
#include "platform/excel_report.h"
#include "platform/keep_alive.h"
#include "platform/userint.h"
#include "ui/Pendral_V2_6.h"

namespace {

int excel_application = 0, excel_workbook = 0, excel_worksheet = 0;

constexpr double kTimeStampColumnWidth = 20.0;
// The file's own code of what German spreadsheet programs show as
// "TT.MM.JJJJ HH:MM:SS".
constexpr std::string_view kTimeStampFormat = "DD.MM.YYYY HH:MM:SS";
constexpr char kFirstValueColumn = 'B';
constexpr char kLastValueColumn = 'Z';
constexpr int kKeepAliveLines = 4096;

// A value field read as the standard formatted scan's "%f" reads it: blanks
// skipped, the number at its start, whatever follows ignored; 0 when it does
// not start with a number. Always with "." as the decimal point, whatever
// the desktop's locale says.
float scan_value(const char* field) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  char* end = nullptr;
  float v = strtof_l(field, &end, c_locale);
  return end == field ? 0.0f : v;
}

// No program took the workbook: told at once when no opener could start,
// else whenever the opener ends with an error.
void tell_excel_start_failed() { error_popup(texts::excel_start_title, texts::excel_start_failed); }

std::string cell_name(char column, int row) {
  std::string name(1, column);
  name += std::to_string(row);
  return name;
}

struct SheetFill {
  int rows = 0;       // rows written so far
  int left_out = 0;   // data lines past the sheet's last row
  bool column_z = false;
  std::string stepped;  // the line after the date step
};

// One line into its row. The line after the date step may hold NULs in its
// first ten places (a short line): the time stamp and each field end there.
void write_sheet_row(std::string_view line, bool date_step, SheetFill* fill) {
  line = line.substr(0, std::min(line.size(), line.find('\0')));
  std::string& b = fill->stepped;
  if (date_step) {
    std::array<char, 10> head = date_step_head(line, false);
    b.assign(head.data(), head.size());
    if (line.size() > head.size()) b.append(line.substr(head.size()));
  } else {
    b.assign(line);
  }
  std::size_t p = b.find(',');
  if (p == std::string::npos) return;
  if (fill->rows == kExcelMaxRows) {
    ++fill->left_out;
    return;
  }
  const int row = ++fill->rows;

  std::string_view stamp(b.data(), p);
  std::string a = cell_name('A', row);
  ExcelRpt_SetCellValue(excel_worksheet, a, stamp.substr(0, stamp.find('\0')));
  ExcelRpt_SetCellRangeAttribute(excel_worksheet, a, ER_CR_ATTR_NUMBER_FORMAT, kTimeStampFormat);

  for (char column = kFirstValueColumn;; ++column) {
    std::size_t start = p + 1;
    std::size_t end = std::min(b.size(), b.find('\0', start));
    std::size_t q = b.find(',', start);
    if (q < end) {
      ExcelRpt_SetCellValue(excel_worksheet, cell_name(column, row),
                            static_cast<double>(scan_value(b.c_str() + start)));
      if (column == kLastValueColumn) {
        fill->column_z = true;
        return;
      }
      p = q;
      continue;
    }
    // The last field; the CR of the line's end alone is no value.
    if (std::string_view(b).substr(start, end - start) != "\r") {
      ExcelRpt_SetCellValue(excel_worksheet, cell_name(column, row),
                            static_cast<double>(scan_value(b.c_str() + start)));
    }
    return;
  }
}

}  // namespace

CTRL_CALLBACK(export_data_to_excel) {
  if (event != EVENT_COMMIT) return 0;
  // The read-out text stays as it is while it is exported.
  auto operation = take_line();
  if (!operation) return 0;
  int n = 0;
  GetNumTextBoxLines(tab_readout, TAB_READOUT_DATA, &n);
  if (n < 1) {
    error_popup(texts::excel_no_data_title, texts::excel_no_data);
    return 0;
  }
  if (ExcelRpt_ApplicationNew(1, &excel_application) < 0) {
    error_popup(texts::excel_start_title, texts::excel_start_failed);
    return 0;
  }
  ExcelRpt_WorkbookNew(excel_application, &excel_workbook);
  ExcelRpt_WorksheetNew(excel_workbook, -1, &excel_worksheet);
  ExcelRpt_SetCellRangeAttribute(excel_worksheet, "A1", ER_CR_ATTR_COLUMN_WIDTH,
                                 kTimeStampColumnWidth);

  int date_format = 0;
  GetCtrlVal(tab_readout, TAB_READOUT_DATE_FORMAT, &date_format);
  SheetFill fill;
  ReadoutLines lines;
  std::string_view line;
  for (int i = 1; lines.Next(&line); ++i) {
    write_sheet_row(line, date_format == 1, &fill);
    if (i % kKeepAliveLines == 0) platform::KeepWindowAlive();
  }

  // The desktop may find no program long after this callback has returned
  // and let the line go; it is told then, from the opener's watcher.
  int shown = ExcelRpt_WorkbookShow(excel_workbook, tell_excel_start_failed);
  if (shown == ER_NO_OPENER) {
    tell_excel_start_failed();
    return 0;
  }
  if (shown < 0) {
    std::string folder = platform::text::Utf8ToCp1252(ExcelRpt_WorkbookFolder()).value_or("");
    error_popup(texts::export_error_title, texts::excel_write_failed, folder.c_str());
    return 0;
  }
  if (fill.column_z) error_popup(texts::excel_notice_title, texts::excel_column_z);
  if (fill.left_out > 0) {
    error_popup(texts::excel_notice_title, texts::excel_rows_left_out, kExcelMaxRows,
                fill.left_out);
  }
  return 0;
}
