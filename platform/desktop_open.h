// Opening a document in the program the desktop has chosen for its type, as
// a double click in the file manager would: through the desktop's opener,
// `xdg-open`, found on PATH.
//
// The opener is started directly with the path as its one argument, never
// through a shell, so no character of the path can change what runs. How
// long it runs varies by desktop: some openers hand the document over and
// end at once, others run the chosen program in the foreground until it
// closes. So the opener's exit is judged for a short while only: an exit with
// an error meanwhile means no program took the document; an opener still
// running then has started one. It is reaped when it ends, whenever that is.
//
// Safe on any thread; on the GUI thread the window keeps painting while the
// opener is judged (platform/keep_alive.h).
#pragma once

#include <string>

namespace platform {

enum OpenResult : int {
  OPEN_OK = 0,
  OPEN_NO_OPENER = -1,      // no opener on PATH, or it could not be started
  OPEN_NOT_OPENED = -2,     // the opener ended with an error: no program took the document
};

// True when an opener can be started at all (an executable of its name on PATH).
bool DesktopOpenerAvailable();
// Opens path (absolute, in the file system's encoding) with the desktop's program.
OpenResult OpenWithDesktop(const std::string& path);

// How long the opener's exit is judged.
inline constexpr double kOpenerJudgeSeconds = 3.0;

}  // namespace platform
