// Where a window of its own opens beside the main window. Pure geometry, so
// that every screen and every place of the main window can be tried in a
// table without a window system.
#pragma once

#include <QRect>
#include <QSize>

namespace platform::qt {

// The frame (the window with its title bar and borders, in the screen's
// coordinates) that a window of the frame size `wanted` opens at: wholly
// inside `area`, the screen's available area, and never larger than it.
//
// Where a strip of the area right of, left of, below or above the main
// window's frame `main` holds the window, it opens there, level with the
// main window's top or left edge, overlapping it nowhere. Else, beside
// `keep`, what the user needs in view while the window is open (the controls
// that drive it, the cells it reports on): in the strip of the area on one
// of its sides that leaves the window the largest area (of equals, the one
// covering less of the main window), shrunk to fit but keeping at least half
// its width and height; inside that strip as far out of the main window as
// it goes, and else against `keep`, level with its top or left edge. Else,
// at its whole size, in the corner of the area that covers the least of
// `keep` (of the main window when `keep` is empty; in the middle of the area
// when `main` is empty too).
QRect OpeningFrame(const QRect& area, const QRect& main, const QRect& keep, QSize wanted);

}  // namespace platform::qt
