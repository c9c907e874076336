// Spreadsheet reports: a workbook filled cell by cell and shown to the user
// in the desktop's spreadsheet program.
//
// There is no spreadsheet program to drive here. A workbook is an .xlsx file
// written in a streaming mode (each row goes to disk once the next one
// starts, so memory stays small however many rows there are) and, when it is
// shown, written whole into a fresh file named by the date and time in the
// user's cache folder ($XDG_CACHE_HOME/ostrell-config, ~/.cache/ostrell-config,
// or the temporary folder) and opened with the desktop's program for .xlsx
// files (platform/desktop_open.h). That file is the user's new, unsaved
// workbook: they save it where they want from the spreadsheet program.
//
// Cells are named as the spreadsheet does ("A1", "B12", "AA3"). Rows are
// written in increasing order: a cell of a row above one that is already
// written is refused; the cells of the current row may come in any order, and
// a cell's number format may be set before or after its value. Texts are
// Windows-1252, like every text of the program.
//
// Handles are positive; every call returns 0 or a negative ExcelRptError.
// One workbook belongs to one thread at a time.
#pragma once

#include <functional>
#include <string>
#include <string_view>

enum ExcelRptError : int {
  ER_NO_OPENER = -6001,       // no program to show a workbook can be started
  ER_WRITE_FAILED = -6003,    // the workbook's file could not be written
  ER_BAD_HANDLE = -6004,      // no such application, workbook or worksheet (or shown already)
  ER_BAD_CELL = -6005,        // a cell name the sheet cannot address
  ER_BAD_VALUE = -6006,       // a number the file cannot hold (infinite, not a number), a
                              // text longer than a cell holds
  ER_ROW_ORDER = -6007,       // a row above one already written
  ER_BAD_ATTRIBUTE = -6008,   // an attribute that does not take this value
};

enum ExcelRptRangeAttribute : int {
  ER_CR_ATTR_COLUMN_WIDTH = 1,   // double, in characters: the range's columns
  ER_CR_ATTR_NUMBER_FORMAT = 2,  // text, the file's format code ("DD.MM.YYYY HH:MM:SS")
};

// What one sheet can hold.
inline constexpr int kExcelMaxRows = 1048576;
inline constexpr int kExcelMaxColumns = 16384;

// Checks that a workbook can be shown at all (the desktop's opener is there),
// so that no data is written for nothing.
int ExcelRpt_ApplicationNew(int visible, int* application);
int ExcelRpt_WorkbookNew(int application, int* workbook);
// position: -1 after the workbook's last sheet (the only place a new sheet
// can go while rows stream to the file).
int ExcelRpt_WorksheetNew(int workbook, int position, int* worksheet);

// range: one cell ("A1"); the column width applies to its column.
int ExcelRpt_SetCellRangeAttribute(int worksheet, std::string_view range, int attribute,
                                   double value);
int ExcelRpt_SetCellRangeAttribute(int worksheet, std::string_view range, int attribute,
                                   std::string_view value);
int ExcelRpt_SetCellValue(int worksheet, std::string_view cell, double value);
int ExcelRpt_SetCellValue(int worksheet, std::string_view cell, std::string_view text);

// Writes the workbook whole into its file and hands it to the desktop's
// spreadsheet program (platform/desktop_open.h); it does not wait for the
// program. The workbook and its sheets are done with afterwards, whatever the
// result. On ER_NO_OPENER the file is removed again; on ER_WRITE_FAILED
// nothing of it stays. On 0 the desktop's verdict comes later: when its
// opener ends with an error, however late, and the file is still as it was
// written, the file is removed and `not_opened` (may be empty) runs, on the
// opener's watcher thread. A file that a program has changed or replaced
// meanwhile is the user's: it stays, and nothing is told.
int ExcelRpt_WorkbookShow(int workbook, std::function<void()> not_opened);
// The folder the workbooks are written to (the file system's encoding).
std::string ExcelRpt_WorkbookFolder();
