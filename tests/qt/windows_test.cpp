// Where the program's windows of their own open: the geometry, for screens
// of 1366 x 768 and 1920 x 1080 with the main window where the window
// manager puts it and elsewhere.
#include <gtest/gtest.h>

#include <ostream>

#include "platform/qt/opening_frame.h"

// Found by the test's printer for the rectangles it compares.
void PrintTo(const QRect& r, std::ostream* os) {
  *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace {

// What the window must stay clear of, where it is found a place.
enum class ClearOf { MainWindow, Keep, Nothing };

struct Opening {
  const char* what;
  QRect area, main, keep;
  QSize wanted;
  QRect frame;
  ClearOf clear;
};

// Frames as openbox draws them: the main window of 1100 x 680 in a frame of
// 1102 x 705, in the middle of the screen where openbox puts it. What the
// preview keeps in view (its rings, their labels, the check box and the save
// button) and the measurement table, where they then stand.
const QRect kScreen1366(0, 0, 1366, 768), kScreen1920(0, 0, 1920, 1080);
const QRect kMain1366(132, 31, 1102, 705), kMain1920(409, 187, 1102, 705);
const QRect kRings1366(537, 229, 488, 88), kRings1920(814, 385, 488, 88);
const QRect kTable1366(155, 227, 565, 478), kTable1920(432, 383, 565, 478);
const QSize kPreview(802, 625), kLog(702, 625);

const Opening kOpenings[] = {
    {"1366: the preview below its rings, as high as the room there", kScreen1366, kMain1366,
     kRings1366, kPreview, {564, 317, 802, 451}, ClearOf::Keep},
    {"1366: the log right of the table, as wide as the room there", kScreen1366, kMain1366,
     kTable1366, kLog, {720, 143, 646, 625}, ClearOf::Keep},
    {"1366: nothing to keep in view: whole, in the corner covering least of the main window",
     kScreen1366, kMain1366, {}, kPreview, {564, 143, 802, 625}, ClearOf::Nothing},
    {"1366, main window at the top left: below the rings, out of the main window as far as it goes",
     kScreen1366, {0, 0, 1102, 705}, kRings1366.translated(-132, -31), kPreview,
     {564, 286, 802, 482}, ClearOf::Keep},
    {"1366, main window half off the screen: whole, right of the rings", kScreen1366,
     {-500, 100, 1102, 705}, kRings1366.translated(-632, 69), kPreview, {564, 0, 802, 625},
     ClearOf::Keep},
    {"1920: the preview whole, left of its rings, in the lower corner", kScreen1920, kMain1920,
     kRings1920, kPreview, {0, 455, 802, 625}, ClearOf::Keep},
    {"1920: the log whole, right of the table, in the lower corner", kScreen1920, kMain1920,
     kTable1920, kLog, {1218, 455, 702, 625}, ClearOf::Keep},
    {"1920, main window at the top left: right of it, level with its top", kScreen1920,
     {0, 0, 1102, 705}, kRings1920.translated(-409, -187), kPreview, {1102, 0, 802, 625},
     ClearOf::MainWindow},
    {"1920, main window at the right: left of it", kScreen1920, {818, 0, 1102, 705},
     kRings1920.translated(409, -187), kPreview, {16, 0, 802, 625}, ClearOf::MainWindow},
    {"1920 under a panel along the top: right of the main window, below the panel",
     {0, 32, 1920, 1048}, {0, 32, 1102, 705}, kRings1920.translated(-409, -155), kPreview,
     {1102, 32, 802, 625}, ClearOf::MainWindow},
    {"1080 x 1920 upright, the main window wider than it: below the main window",
     {0, 0, 1080, 1920}, {0, 0, 1102, 705}, kRings1366.translated(-132, -31), kPreview,
     {0, 705, 802, 625}, ClearOf::MainWindow},
    {"1280 x 720, no side of the controls leaving half the window: the corner covering least",
     {0, 0, 1280, 720}, {0, 0, 1280, 720}, {300, 200, 700, 300}, kPreview, {0, 95, 802, 625},
     ClearOf::Nothing},
    {"800 x 600, smaller than the window: the whole screen", {0, 0, 800, 600},
     {0, 0, 1104, 684}, {350, 250, 100, 100}, kPreview, {0, 0, 800, 600}, ClearOf::Nothing},
    {"no main window, nothing to keep in view: the middle of the screen", kScreen1366, {}, {},
     kLog, {332, 71, 702, 625}, ClearOf::Nothing},
};

TEST(OpeningFrame, OpensWhollyOnTheScreenBesideTheMainWindowOrClearOfWhatItNeeds) {
  for (const Opening& c : kOpenings) {
    SCOPED_TRACE(c.what);
    QRect frame = platform::qt::OpeningFrame(c.area, c.main, c.keep, c.wanted);
    EXPECT_EQ(frame, c.frame);
    EXPECT_TRUE(c.area.contains(frame)) << "wholly on the screen";
    EXPECT_TRUE(frame.width() <= c.wanted.width() && frame.height() <= c.wanted.height());
    if (c.clear == ClearOf::MainWindow) {
      EXPECT_FALSE(frame.intersects(c.main));
    } else if (c.clear == ClearOf::Keep) {
      EXPECT_FALSE(frame.intersects(c.keep));
    }
    // A shrunk window keeps at least half its width and height.
    if (frame.size() != c.wanted.boundedTo(c.area.size())) {
      EXPECT_TRUE(frame.width() * 2 >= c.wanted.width() && frame.height() * 2 >= c.wanted.height());
    }
  }
}

}  // namespace
