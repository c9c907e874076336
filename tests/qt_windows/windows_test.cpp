// Where the program's windows of their own open. The geometry, for screens
// of 1366 x 768 and 1920 x 1080 with the main window where the window
// manager puts it and elsewhere; then the real program, the preview and the
// programming log opened as a user opens them, on the offscreen screen that
// ctest gives this program (tests/qt_windows/screens/*.json).
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/main.h"
#include "core/state.h"
#include "platform/frontend.h"
#include "platform/qt/opening_frame.h"
#include "platform/qt/qt_front_end.h"
#include "platform/userint.h"
#include "tests/qt/program_script.h"
#include "tests/qt/qt_test_support.h"
#include "tests/sim/com_map.h"
#include "tests/sim/logger_sim.h"
#include "ui/Pendral_V2_6.h"

// Found by the test's printer for the rectangles it compares.
void PrintTo(const QRect& r, std::ostream* os) {
  *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace {

using qttest::Find;
using qttest::RunTheProgramWith;

// ---- the geometry ----------------------------------------------------------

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

// ---- the real program ---------------------------------------------------------

constexpr int kPort = 3;


// The screen's area that a window may take.
QRect Available(const QWidget* window) { return window->screen()->availableGeometry(); }

// The program on the simulated logger, its COM port chosen, on a screen
// where the windows can open clear of what they must leave in view.
class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    if (screen.width() < 1366 || screen.height() < 768) {
      GTEST_SKIP() << "needs a screen of 1366 x 768 or more, as ctest gives it: "
                      "QT_QPA_PLATFORM=offscreen:configfile=tests/qt_windows/screens/1366x768.json";
    }
    ASSERT_TRUE(logger_.ok());
    dir_.Map(kPort, logger_.device());
    logger_.Start();
    platform::qt::InstallQtFrontEnd();
  }
  void TearDown() override { platform::ui::InstallFrontEnd(nullptr); }

  // The first step: the main window, where the offscreen screen puts it
  // (the top left) or moved to the middle of the screen, as openbox puts it;
  // the simulated logger's port chosen.
  static void AddTheMainWindow(qttest::Script& script, bool inTheMiddle = false) {
    script.Add(
        "the main window",
        [] { return qttest::Window("MAINPANEL") && Find<QTabWidget>("MAINPANEL_TAB"); },
        [inTheMiddle] {
          QWidget* main = qttest::Window("MAINPANEL");
          QRect frame = main->frameGeometry();
          if (inTheMiddle) frame.moveCenter(Available(main).center());
          main->move(frame.topLeft());
          SetCtrlVal(main_panel, MAINPANEL_COMPORT, kPort);
        });
  }

  static QCheckBox* PreviewBox() { return Find<QCheckBox>("TAB_READOUT_PREVIEW"); }

  testsupport::WorkDir dir_;
  sim::LoggerSim logger_;
};

// Those of the controls that the window covers, one a line.
std::string Covered(const QWidget* window, const QStringList& names) {
  std::string covered;
  for (const QString& name : names) {
    auto* widget = Find<QWidget>(name);
    if (!widget) return "no control " + name.toStdString();
    QRect shown(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    if (shown.intersects(window->frameGeometry())) covered += name.toStdString() + "\n";
  }
  return covered;
}

const QStringList kPreviewControls = {
    "TAB_READOUT_DATE_FORMAT_LABEL", "TAB_READOUT_DATE_FORMAT", "TAB_READOUT_DECIMAL_LABEL",
    "TAB_READOUT_DECIMAL",           "TAB_READOUT_SEPARATOR_LABEL", "TAB_READOUT_SEPARATOR",
    "TAB_READOUT_PREVIEW",           "TAB_READOUT_PREVIEW_LABEL",   "TAB_READOUT_SAVE_FILE"};

// The preview's text box fills it, as the panel's callback sizes it.
bool TheTextFillsThePreview() {
  QWidget* preview = qttest::Window("PREVIEWPANEL");
  auto* text = Find<QPlainTextEdit>("PREVIEWPANEL_TEXT");
  return preview && text && text->size() == preview->size() - QSize(9, 45);
}

// Ticked on the read-out page, the preview opens wholly on the screen, clear
// of the rings that drive it and the rest of their group, its text filling
// it however much room the screen left it; with the main window where the
// offscreen screen puts it (the top left) and where openbox does (the middle).
class ThePreview : public Windows, public ::testing::WithParamInterface<bool> {};

TEST_P(ThePreview, OpensOnTheScreenClearOfTheRingsThatDriveIt) {
  qttest::Script script;
  AddTheMainWindow(script, GetParam());
  script.Add(
      "the read-out page", [] { return Find<QTabWidget>("MAINPANEL_TAB") != nullptr; },
      [] { Find<QTabWidget>("MAINPANEL_TAB")->setCurrentIndex(3); });
  script.Add(
      "its preview box", [] { return PreviewBox() && PreviewBox()->isVisible(); },
      [] { QTest::mouseClick(PreviewBox(), Qt::LeftButton); });
  script.Add("the preview, its text filling it", TheTextFillsThePreview, [] {
    QWidget* preview = qttest::Window("PREVIEWPANEL");
    EXPECT_TRUE(Available(preview).contains(preview->frameGeometry()))
        << "preview " << ::testing::PrintToString(preview->frameGeometry());
    EXPECT_EQ(Covered(preview, kPreviewControls), "");
    int width = 0, height = 0;
    GetPanelAttribute(preview_panel, ATTR_WIDTH, &width);
    GetPanelAttribute(preview_panel, ATTR_HEIGHT, &height);
    EXPECT_EQ(QSize(width, height), preview->size()) << "the panel knows its window's size";
    QuitUserInterface(0);
  });
  RunTheProgramWith(script);
}

INSTANTIATE_TEST_SUITE_P(MainWindow, ThePreview, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "InTheMiddle" : "AtTheTopLeft");
                         });

// "Program Logger !" with the empty cells of the first row: while the popup
// says that the wrong cells are marked red, the log beside it leaves the
// table in view, and its own button to close it is in view as well.
class TheLog : public Windows, public ::testing::WithParamInterface<bool> {};

TEST_P(TheLog, OpensOnTheScreenClearOfTheTableItsCheckMarks) {
  qttest::Script script;
  AddTheMainWindow(script, GetParam());
  script.Add(
      "the program button",
      [] {
        auto* button = Find<QPushButton>("TAB_PROGRAM_PROGRAM_LOGGER");
        return button && button->isVisible();
      },
      [] {
        // From a timer of its own: the click returns only once the popup is
        // answered, and the script's timer runs the steps below meanwhile.
        QTimer::singleShot(0, [] {
          QTest::mouseClick(Find<QPushButton>("TAB_PROGRAM_PROGRAM_LOGGER"), Qt::LeftButton);
        });
      });
  script.Add(
      "the popup and the log",
      [] { return QApplication::activeModalWidget() && qttest::Window("TEXTBOXPANEL"); },
      [] {
        QWidget* log = qttest::Window("TEXTBOXPANEL");
        EXPECT_TRUE(Available(log).contains(log->frameGeometry()))
            << "log " << ::testing::PrintToString(log->frameGeometry());
        EXPECT_EQ(Covered(log, {"TAB_PROGRAM_TABLE"}), "");
        auto* close = Find<QPushButton>("TEXTBOXPANEL_HIDE");
        auto* scroll = log->findChild<QScrollArea*>();
        ASSERT_TRUE(close && scroll);
        QRect view(scroll->viewport()->mapToGlobal(QPoint(0, 0)), scroll->viewport()->size());
        EXPECT_TRUE(view.contains(QRect(close->mapToGlobal(QPoint(0, 0)), close->size())))
            << "the log's close button lies outside its window's view";
        qobject_cast<QDialog*>(QApplication::activeModalWidget())->accept();
      });
  script.Add(
      "the popup answered", [] { return QApplication::activeModalWidget() == nullptr; },
      [] { QuitUserInterface(0); });
  RunTheProgramWith(script);
}

INSTANTIATE_TEST_SUITE_P(MainWindow, TheLog, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "InTheMiddle" : "AtTheTopLeft");
                         });

// A window the user has not moved opens anew beside the main window each
// time, wherever that now stands; one the user moved stays where the user
// put it, also when the main window moves.
TEST_F(Windows, AWindowTheUserMovedKeepsItsPlaceAndOneNotMovedIsPlacedAnew) {
  QElapsedTimer shown;
  QPoint first, moved;
  auto preview = [] { return qttest::Window("PREVIEWPANEL"); };
  auto toggle = [] { QTest::mouseClick(PreviewBox(), Qt::LeftButton); };
  auto moveTheMainWindow = [] {
    QWidget* main = qttest::Window("MAINPANEL");
    main->move(main->pos() + QPoint(60, 40));
  };

  qttest::Script script;
  AddTheMainWindow(script);
  script.Add(
      "the read-out page", [] { return Find<QTabWidget>("MAINPANEL_TAB") != nullptr; },
      [] { Find<QTabWidget>("MAINPANEL_TAB")->setCurrentIndex(3); });
  script.Add("its preview box", [] { return PreviewBox() && PreviewBox()->isVisible(); }, toggle);
  script.Add("the preview", [&] { return preview() != nullptr; }, [&] {
    first = preview()->geometry().topLeft();
    toggle();
  });
  script.Add("the preview hidden", [&] { return preview() == nullptr; }, [&] {
    moveTheMainWindow();
    toggle();
  });
  script.Add("the preview again", [&] { return preview() != nullptr; }, [&] {
    EXPECT_NE(preview()->geometry().topLeft(), first) << "placed anew beside the moved window";
    EXPECT_TRUE(Available(preview()).contains(preview()->frameGeometry()));
    EXPECT_EQ(Covered(preview(), kPreviewControls), "");
    shown.start();
  });
  // Only a move once the window manager is done placing it is the user's.
  script.Add("the preview settled", [&] { return shown.elapsed() > 1500; }, [&] {
    moved = Available(preview()).topLeft() + QPoint(30, 30);
    preview()->move(moved);
    moved = preview()->geometry().topLeft();
    toggle();
  });
  script.Add("the moved preview hidden", [&] { return preview() == nullptr; }, [&] {
    moveTheMainWindow();
    toggle();
  });
  script.Add("the moved preview again", [&] { return preview() != nullptr; }, [&] {
    EXPECT_EQ(preview()->geometry().topLeft(), moved) << "where the user put it";
    QuitUserInterface(0);
  });
  RunTheProgramWith(script);
}

}  // namespace
