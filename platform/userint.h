// The user-interface services the application calls: panels loaded from the
// resource file, controls, tables, text boxes, popups, panel state and the
// event loop. All texts are Windows-1252 (see encoding.h).
//
// Every call returns 0 (or a handle / count) on success and a negative
// UiError on failure; no call writes through a caller-sized buffer. The calls
// that the timer threads use (GetCtrlVal, SetCtrlVal, GetCtrlAttribute,
// SetCtrlAttribute, ResetTextBox, ReserveTextBox, MessagePopup, SetMouseCursor,
// ProcessDrawEvents, ProcessSystemEvents) are safe on any thread; so are all
// others, as they only take the model's lock and never wait for the GUI.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// ---- events -----------------------------------------------------------------
inline constexpr int EVENT_COMMIT = 1;
inline constexpr int EVENT_VAL_CHANGED = 2;
inline constexpr int EVENT_CLOSE = 12;  // a panel's close box (panel callbacks)
inline constexpr int EVENT_TIMER_TICK = 15;
inline constexpr int EVENT_DISCARD = 21;
inline constexpr int EVENT_PANEL_SIZING = 37;

using CtrlCallbackPtr = int (*)(int panel, int control, int event, void* callbackData,
                                int eventData1, int eventData2);
using PanelCallbackPtr = int (*)(int panel, int event, void* callbackData, int eventData1,
                                 int eventData2);

// ---- errors -----------------------------------------------------------------
enum UiError : int {
  UIE_NO_PANEL = -1000,        // panel handle unknown or discarded
  UIE_NO_CONTROL = -1001,      // control id not on that panel
  UIE_BAD_ATTRIBUTE = -1002,   // attribute does not apply to the control
  UIE_BAD_TYPE = -1003,        // value type does not fit the control
  UIE_OUT_OF_RANGE = -1004,    // index, row, column or cell outside the control
  UIE_RESOURCE_FILE = -1005,   // resource file missing or damaged
  UIE_NO_SUCH_PANEL = -1006,   // resource number not in the file
  UIE_FILE = -1007,            // panel state file could not be read or written
  UIE_NO_FRONT_END = -1008,    // InitRunTimeEngine was not called
};

// ---- attributes ------------------------------------------------------------
enum UiAttribute : int {
  ATTR_DIMMED = 1,            // int 0/1
  ATTR_VISIBLE = 2,           // int 0/1
  ATTR_LABEL_TEXT = 3,        // text: control label, tab page label, column header
  ATTR_TEXT_BGCOLOR = 4,      // int 0xRRGGBB: entries and table cells
  ATTR_ON_COLOR = 5,          // int 0xRRGGBB: the LED's colour
  ATTR_WIDTH = 6,             // int pixels: panels and controls
  ATTR_HEIGHT = 7,            // int pixels
  ATTR_TITLE = 8,             // text: panel title
  ATTR_CELL_TYPE = 9,         // int UiCellType
  ATTR_CELL_MODE = 10,        // int UiCellMode
  ATTR_COLUMN_WIDTH = 11,     // int pixels
  ATTR_USE_LABEL_TEXT = 12,   // int: column header shown
  ATTR_MAX_ENTRY_LENGTH = 13, // int characters, -1 none
  ATTR_CELL_DEFAULT_MODE = 14,// int UiCellMode for a column's new cells
  ATTR_CTRL_MODE = 15,        // int UiCellMode for a whole control (read-only indicator)
  ATTR_HEADER_HIDDEN = 16,    // the platform table's extra per-column display setting
};

// The most characters a text entry or a text cell takes, also one with no
// ATTR_MAX_ENTRY_LENGTH of its own: the GUI's line editors hold no more.
inline constexpr int kLongestEntryText = 32767;

enum UiCellType : int { VAL_CELL_STRING = 0, VAL_CELL_BUTTON = 1, VAL_CELL_RING = 2 };
enum UiCellMode : int { VAL_INDICATOR = 0, VAL_HOT = 1 };
enum UiCursor : int { VAL_DEFAULT_CURSOR = 0, VAL_HOUR_GLASS_CURSOR = 1 };

inline constexpr int VAL_WHITE = 0xFFFFFF;
inline constexpr int VAL_RED = 0xFF0000;
inline constexpr int VAL_GREEN = 0x00FF00;
inline constexpr int VAL_YELLOW = 0xFFFF00;
inline constexpr int VAL_GRAY = 0x808080;
inline constexpr int VAL_LT_GRAY = 0xE0E0E0;

// Table cell (column, row) and range (top row, left column, rows, columns), from 1.
struct Point {
  int x = 0;  // column
  int y = 0;  // row
  bool operator==(const Point&) const = default;
};
struct Rect {
  int top = 0, left = 0, height = 0, width = 0;
};
inline Point MakePoint(int column, int row) { return {column, row}; }
inline Rect MakeRect(int top, int left, int height, int width) {
  return {top, left, height, width};
}

// FileSelectPopup results.
enum FileSelectResult : int {
  VAL_NO_FILE_SELECTED = 0,
  VAL_EXISTING_FILE_SELECTED = 1,
  VAL_NEW_FILE_SELECTED = 2
};
enum FileSelectButton : int { VAL_OK_BUTTON = 0, VAL_SAVE_BUTTON = 1, VAL_LOAD_BUTTON = 2 };

// ---- start, panels ---------------------------------------------------------
// Starts the installed front end with the program's arguments; 0 on failure.
int InitRunTimeEngine(int argc, char* argv[]);

int LoadPanel(int parent, std::string_view file, int resourceId);
int DisplayPanel(int panel);
int HidePanel(int panel);
int DiscardPanel(int panel);
int GetPanelHandleFromTabPage(int panel, int tabControl, int page, int* tabPanel);
int SetActiveTabPage(int panel, int tabControl, int page);
int GetActiveTabPage(int panel, int tabControl, int* page);
int SetTabPageAttribute(int panel, int tabControl, int page, int attribute,
                        std::string_view value);
int SetPanelAttribute(int panel, int attribute, int value);
int SetPanelAttribute(int panel, int attribute, std::string_view value);
int GetPanelAttribute(int panel, int attribute, int* value);
int GetPanelAttribute(int panel, int attribute, std::string* value);

// ---- controls --------------------------------------------------------------
int GetCtrlVal(int panel, int control, int* value);
int GetCtrlVal(int panel, int control, double* value);
int GetCtrlVal(int panel, int control, std::string* value);
int SetCtrlVal(int panel, int control, int value);
int SetCtrlVal(int panel, int control, double value);
int SetCtrlVal(int panel, int control, std::string_view value);  // text box: appends
inline int SetCtrlVal(int panel, int control, const char* value) {
  return SetCtrlVal(panel, control, std::string_view(value));
}
inline int SetCtrlVal(int panel, int control, const std::string& value) {
  return SetCtrlVal(panel, control, std::string_view(value));
}
int SetCtrlAttribute(int panel, int control, int attribute, int value);
int SetCtrlAttribute(int panel, int control, int attribute, std::string_view value);
inline int SetCtrlAttribute(int panel, int control, int attribute, const char* value) {
  return SetCtrlAttribute(panel, control, attribute, std::string_view(value));
}
int GetCtrlAttribute(int panel, int control, int attribute, int* value);
int GetCtrlAttribute(int panel, int control, int attribute, std::string* value);

// Rings: items are (label, integer value).
int ReplaceListItem(int panel, int control, int index, std::string_view label, int value);
int InsertListItem(int panel, int control, int index, std::string_view label, int value);
int GetNumListItems(int panel, int control, int* count);
int GetLabelFromIndex(int panel, int control, int index, std::string* label);
int GetCtrlIndex(int panel, int control, int* index);
int SetCtrlIndex(int panel, int control, int index);

// ---- text boxes --------------------------------------------------------------
int ResetTextBox(int panel, int control, std::string_view text);
// Tells a text box how many bytes it will hold in all, so that appends up to
// that size never stop to grow its buffers: a writer that someone waits on
// (a peer on the line) appends at once. The room is made outside the model's
// lock and its pages are written only as text arrives; what the box holds
// already stays. At most 64 MiB is reserved (platform/text_box.h says why),
// and a text that outgrows the reservation grows as before. bytes below 0:
// UIE_OUT_OF_RANGE.
int ReserveTextBox(int panel, int control, int bytes);
int GetNumTextBoxLines(int panel, int control, int* lines);
int GetTextBoxLine(int panel, int control, int index, std::string* line);

// ---- tables ----------------------------------------------------------------
int InsertTableColumns(int panel, int control, int index, int count, int cellType);
int InsertTableRows(int panel, int control, int index, int count, int cellType);
int DeleteTableColumns(int panel, int control, int index, int count);  // count -1: all
int DeleteTableRows(int panel, int control, int index, int count);
int GetNumTableRows(int panel, int control, int* rows);
int GetNumTableColumns(int panel, int control, int* columns);
int GetTableCellVal(int panel, int control, Point cell, std::string* value);
int SetTableCellVal(int panel, int control, Point cell, std::string_view value);
int GetActiveTableCell(int panel, int control, Point* cell);
int SetActiveTableCell(int panel, int control, Point cell);
int SetTableCellAttribute(int panel, int control, Point cell, int attribute, int value);
int GetTableCellAttribute(int panel, int control, Point cell, int attribute, int* value);
int SetTableCellRangeAttribute(int panel, int control, Rect range, int attribute, int value);
int SetTableColumnAttribute(int panel, int control, int column, int attribute, int value);
int SetTableColumnAttribute(int panel, int control, int column, int attribute,
                            std::string_view value);
int GetTableColumnAttribute(int panel, int control, int column, int attribute, int* value);
int GetTableColumnAttribute(int panel, int control, int column, int attribute,
                            std::string* value);
// Appends (index -1) or inserts a ring item into a ring cell.
int InsertTableCellRingItem(int panel, int control, Point cell, int index,
                            std::string_view item);
// Gives every ring cell of the range the same items, held once however many
// cells share them (a change to one cell's items later copies them for it).
int SetTableCellRangeRingItems(int panel, int control, Rect range,
                               const std::vector<std::string>& items);
int GetNumTableCellRingItems(int panel, int control, Point cell, int* count);
int GetTableCellRingItem(int panel, int control, Point cell, int index, std::string* item);

// ---- popups ------------------------------------------------------------------
int MessagePopup(std::string_view title, std::string_view message);
int ConfirmPopup(std::string_view title, std::string_view message);  // 1 yes, 0 no
int FileSelectPopup(std::string_view defaultDirectory, std::string_view defaultFile,
                    std::string_view filePattern, std::string_view title, int buttonType,
                    std::string* path);
// For a program that is ending: from now on a popup that a thread other than
// the GUI thread asks for, and one that waits to be shown, is not shown. Its
// title and text go to stderr and its caller gets the answer that closing it
// gives, so that no thread the ending waits for waits for a user. The GUI
// thread's own popups show as before. Any thread.
void StopPopupsOfOtherThreads();

// ---- event loop and drawing -------------------------------------------------
int SetMouseCursor(int cursor);
int ProcessDrawEvents();
int ProcessSystemEvents();
int RunUserInterface();
int QuitUserInterface(int value);

// ---- panel state -------------------------------------------------------------
int SavePanelState(int panel, std::string_view file, int stateIndex);
int RecallPanelState(int panel, std::string_view file, int stateIndex);

// ---- toolbox -----------------------------------------------------------------
// Runs the control's bound callback at once on the calling thread.
int CallCtrlCallback(int panel, int control, int event, int eventData1, int eventData2,
                     int* callbackResult);
