// The user's actions, and the dispatch that runs the callbacks bound to a
// control or panel (bound by name when the panel loads: callback_registry.h).
//
// Threads: callbacks run on the thread that dispatches them, which in the
// program is the GUI thread (the front end's event handling).
//
// One callback at a time: while a callback dispatched on a thread runs, a
// user action on that thread (a click, a keystroke, a resize that a front
// end handles while the callback keeps the window alive) is dropped whole,
// value and event, so nothing the user did meanwhile runs afterwards or
// inside the running callback. The program's own CallCtrlCallback still runs
// a callback inside another, as the application asks for it.
#pragma once

#include <string_view>

#include "platform/userint.h"

namespace platform::ui {

// Runs the bound callback on the calling thread (0 when none is bound).
int DispatchControlEvent(int panel, int control, int event, int eventData1 = 0,
                         int eventData2 = 0);
int DispatchPanelEvent(int panel, int event, int eventData1 = 0, int eventData2 = 0);

// True while a callback dispatched on the calling thread runs.
bool CallbackRunning();

// ---- the user's actions, as front ends report them ------------------------------
// Each dispatches the bound callback the way the platform does: value
// controls send EVENT_VAL_CHANGED then EVENT_COMMIT, entries send
// EVENT_VAL_CHANGED per edit and EVENT_COMMIT when the edit is done. Each
// returns false when it was dropped (a callback runs on this thread, or the
// control is gone), so a view shows the model's value again. A typed text
// (an entry's, a cell's) keeps to the maximum entry length as
// platform/typing_limit.h says: what the user inserts never leaves the text
// longer than that, while a longer text the program set keeps the rest of it
// through an edit that only removes characters.
bool UserPress(int panel, int control);                         // button
bool UserSetInt(int panel, int control, int value);             // ring, check box, radio, numeric
bool UserSetDouble(int panel, int control, double value);
bool UserTypeText(int panel, int control, std::string_view text);   // entry edit
bool UserCommitText(int panel, int control);                         // entry done
bool UserSelectTab(int panel, int control, int page);
bool UserEditCell(int panel, int control, Point cell, std::string_view text);
bool UserCommitCell(int panel, int control, Point cell);        // edit done, button cell click
bool UserSelectCellRingItem(int panel, int control, Point cell, std::string_view item);
bool UserResizePanel(int panel, int width, int height);
bool UserClosePanel(int panel);                                 // close box: EVENT_CLOSE

}  // namespace platform::ui
