// Opening a document in the program the desktop has chosen for its type, as
// a double click in the file manager would: through the desktop's opener,
// `xdg-open`, found on PATH.
//
// The opener is started directly with the path as its one argument, never
// through a shell, so no character of the path can change what runs. Its
// input and output are /dev/null: what it and the program it starts print
// on the way is not the program's to show. How
// long it runs varies by desktop and by load: some openers hand the document
// over and end at once, some take seconds to find that no program takes it,
// others run the chosen program in the foreground until it closes. No fixed
// time tells these apart, so OpenWithDesktop does not wait at all: it starts
// the opener and returns, and a watcher thread follows the opener until it
// ends, however long that is.
// - An exit with an error status, whenever it comes, means no program took
//   the document: the caller's `failed` runs, on the watcher thread.
// - An exit without error means the document was opened: nothing runs. So
//   does an end by a signal (the opener was ended from outside, by the user
//   or by the closing session, not by finding no program), and an opener
//   that runs on.
// - Every opener is reaped once its end has been handled, so a reaped opener
//   is one whose `failed` (if any) has returned. While `failed` runs, the
//   end of another opener waits.
// - At the program's exit the watcher stops (static destruction; a `failed`
//   that runs is waited for, so it must not wait for a GUI thread whose event
//   loop has ended: the front ends' popups do not). An opener still running
//   then is not waited for: it outlives the program, and the system reaps it
//   when it ends. `failed` of later ends does not run.
//
// Safe on any thread; it never waits for the opener.
#pragma once

#include <functional>
#include <string>

namespace platform {

enum OpenResult : int {
  OPEN_OK = 0,          // the opener runs; its end is watched
  OPEN_NO_OPENER = -1,  // no opener on PATH, or it could not be started or watched
};

// True when an opener can be started at all (an executable of its name on PATH).
bool DesktopOpenerAvailable();
// Opens path (absolute, in the file system's encoding) with the desktop's
// program. `failed` (may be empty) runs on the watcher thread if the opener
// ends with an error status; never when the result is OPEN_NO_OPENER.
OpenResult OpenWithDesktop(const std::string& path, std::function<void()> failed);

}  // namespace platform
