// A click on the real "Measure Battery Voltage!" button of the Qt window, with
// the simulated logger on the selected COM port, shows the logger's voltage.
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main.h"
#include "core/state.h"
#include "core/texts.h"
#include "platform/encoding.h"
#include "platform/frontend.h"
#include "platform/qt/qt_front_end.h"
#include "platform/ui_model.h"
#include "platform/userint.h"
#include "tests/sim/com_map.h"
#include "tests/qt/qt_test_support.h"
#include "tests/sim/logger_sim.h"
#include "tests/support/env_var.h"
#include "ui/Pendral_V2_6.h"

namespace {

constexpr int kPort = 5;

using qttest::Find;
using qttest::WaitUntil;
using qttest::Window;

// The main window on the logger information page, in English, with the
// simulated logger on kPort.
void ShowLoggerPage() {
  RegisterAllCallbacks();
  platform::qt::InstallQtFrontEnd();
  static char name[] = "test_qt_link";
  char* argv[] = {name, nullptr};
  ASSERT_EQ(InitRunTimeEngine(1, argv), 1);
  main_panel = LoadPanel(0, OSTRELL_UIR, MAINPANEL);
  ASSERT_GT(main_panel, 0);
  GetPanelHandleFromTabPage(main_panel, MAINPANEL_TAB, 2, &tab_misc);
  SetCtrlVal(main_panel, MAINPANEL_LANGUAGE, 1);
  CallCtrlCallback(main_panel, MAINPANEL_LANGUAGE, EVENT_COMMIT, 0, 0, nullptr);
  SetCtrlVal(main_panel, MAINPANEL_COMPORT, kPort);
  status_idle();
  SetActiveTabPage(main_panel, MAINPANEL_TAB, 2);
  DisplayPanel(main_panel);
}

void CloseWindow() {
  DiscardPanel(main_panel);
  main_panel = 0;
  platform::ui::InstallFrontEnd(nullptr);
}

TEST(QtLoggerPage, BatteryButtonShowsTheLoggersVoltage) {
  sim::ComMapDir dir;
  sim::LoggerSim logger;
  ASSERT_TRUE(logger.ok());
  logger.Set("battery", "12.47");
  dir.Map(kPort, logger.device());
  logger.Start();
  ShowLoggerPage();

  QPushButton* button = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    button = Find<QPushButton>("TAB_MISC_READ_BATTERY");
    return button && button->isVisible();
  }, 10000));
  EXPECT_EQ(button->text(), QStringLiteral("Measure Battery Voltage!"));
  auto* field = Find<QLineEdit>("TAB_MISC_BATTERY");
  ASSERT_NE(field, nullptr);

  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(WaitUntil([&] { return field->text() == QStringLiteral("12.47"); }, 10000))
      << "field shows \"" << field->text().toStdString() << "\"";
  ASSERT_EQ(logger.Transcript().size(), 1u);
  EXPECT_EQ(logger.Transcript()[0].text, "GetBatVoltage!");
  CloseWindow();
}

// Records the text a label shows each time it is painted.
class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(QLabel* label) : label_(label) { label->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted.push_back(label_->text());
    return false;
  }
  std::vector<QString> painted;

 private:
  QLabel* label_;
};

// While the logger takes its time to answer, the window paints the busy
// status, and clicks meanwhile (delivered at once, or still queued when the
// exchange ends) send nothing, then or afterwards.
TEST(QtLoggerPage, TheWindowPaintsTheBusyTextAndTakesNoClickDuringAnExchange) {
  sim::ComMapDir dir;
  sim::LoggerSim logger;
  ASSERT_TRUE(logger.ok());
  logger.Set("battery", "12.47");
  std::string error;
  ASSERT_TRUE(logger.AddFault("delay:1.0@GetBatVoltage!*1", &error)) << error;
  dir.Map(kPort, logger.device());
  logger.Start();
  ShowLoggerPage();

  QPushButton* button = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    button = Find<QPushButton>("TAB_MISC_READ_BATTERY");
    return button && button->isVisible();
  }, 10000));
  auto* status = Find<QLabel>("MAINPANEL_STATUS_TEXT");
  auto* exitButton = Find<QPushButton>("MAINPANEL_EXIT");
  ASSERT_NE(status, nullptr);
  ASSERT_NE(exitButton, nullptr);
  WaitUntil([] { return false; }, 200);  // the first paints are done
  PaintRecorder recorder(status);

  // Clicks at the first chance the window gets during the exchange: two
  // handed over at once, two queued as a window system hands them over.
  const QString busy = QStringLiteral("Communication\nin progress!\n\nPlease wait!");
  bool clickedDuring = false;
  QTimer clicker;
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    if (clickedDuring || status->text() != busy) return;
    clickedDuring = true;
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(exitButton, Qt::LeftButton);
    QPoint centre = button->rect().center();
    QCoreApplication::postEvent(
        button, new QMouseEvent(QEvent::MouseButtonPress, centre, button->mapToGlobal(centre),
                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        button, new QMouseEvent(QEvent::MouseButtonRelease, centre, button->mapToGlobal(centre),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  });
  clicker.start(5);
  QTest::mouseClick(button, Qt::LeftButton);  // returns when the exchange has ended
  std::vector<QString> paintedDuring = recorder.painted;
  clicker.stop();

  EXPECT_TRUE(clickedDuring) << "the window handled its timers while it waited";
  EXPECT_NE(std::find(paintedDuring.begin(), paintedDuring.end(), busy), paintedDuring.end())
      << "the busy text was painted while the reply was awaited";
  auto* field = Find<QLineEdit>("TAB_MISC_BATTERY");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), QStringLiteral("12.47"));

  WaitUntil([] { return false; }, 1500);  // anything queued would run now
  ASSERT_EQ(logger.Transcript().size(), 1u) << "the clicks during the exchange sent nothing";
  EXPECT_NE(Window(QStringLiteral("MAINPANEL")), nullptr) << "Exit did not run afterwards";
  int visible = 0;
  GetPanelAttribute(main_panel, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 1);

  // Once the exchange is over, the button works again.
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(logger.Transcript().size(), 2u);
  CloseWindow();
}

// The desktop's verdict on a workbook comes whenever its opener ends, from
// the opener's watcher. When it comes during an operation on the window's
// thread, its popup waits for the operation: a battery read from a logger
// that answers late ends within its bound, then the popup shows, and the
// workbook is gone.
TEST(QtLoggerPage, APopupFromAnotherThreadWaitsUntilTheOperationHasEnded) {
  namespace fs = std::filesystem;
  sim::ComMapDir dir;
  sim::LoggerSim logger;
  ASSERT_TRUE(logger.ok());
  logger.Set("battery", "12.47");
  std::string error;
  ASSERT_TRUE(logger.AddFault("delay:1.8@GetBatVoltage!", &error)) << error;
  dir.Map(kPort, logger.device());
  logger.Start();

  // The desktop's opener, standing in: it finds no program for the workbook
  // once the test says so (and gives up waiting after about ten seconds).
  fs::path bin = dir.path() / "bin", go = dir.path() / "go";
  fs::create_directories(bin);
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\ni=0\nwhile [ ! -e '" << go.string()
                                  << "' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n"
                                  << "exit 4\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  testsupport::EnvVar path("PATH", bin.string() + ":/usr/bin:/bin");
  testsupport::EnvVar cache("XDG_CACHE_HOME", (dir.path() / "cache").string());
  auto workbooks = [&] {
    std::error_code ec;
    auto files = fs::directory_iterator(dir.path() / "cache" / "ostrell-config", ec);
    return ec ? 0 : std::distance(files, fs::directory_iterator());
  };

  ShowLoggerPage();
  GetPanelHandleFromTabPage(main_panel, MAINPANEL_TAB, 3, &tab_readout);
  SetCtrlVal(tab_readout, TAB_READOUT_DATA, "12.03.2021 10:15:00,1.5,20.25\n");
  CallCtrlCallback(tab_readout, TAB_READOUT_EXCEL, EVENT_COMMIT, 0, 0, nullptr);
  ASSERT_EQ(workbooks(), 1);

  QPushButton* button = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    button = Find<QPushButton>("TAB_MISC_READ_BATTERY");
    return button && button->isVisible();
  }, 10000));
  auto* status = Find<QLabel>("MAINPANEL_STATUS_TEXT");
  ASSERT_NE(status, nullptr);

  // The opener fails as soon as the battery read waits for the logger.
  QTimer failer;
  QObject::connect(&failer, &QTimer::timeout, [&] {
    if (status->text().startsWith(QStringLiteral("Communication"))) std::ofstream(go) << "";
  });
  failer.start(5);
  bool batteryEnded = false, shownAfterIt = false;
  QString told;
  qttest::OnModal respond([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box) return;
    shownAfterIt = batteryEnded;
    told = box->text();
    box->done(0);
  });
  QElapsedTimer clock;
  clock.start();
  QTest::mouseClick(button, Qt::LeftButton);  // returns when the battery read has ended
  qint64 took = clock.elapsed();
  batteryEnded = true;
  failer.stop();
  int workbooksWhenItEnded = static_cast<int>(workbooks());

  EXPECT_EQ(Find<QLineEdit>("TAB_MISC_BATTERY")->text(), QStringLiteral("12.47"));
  // The logger's 1.8 s, within the link's own bound of 2 s for a reply; far
  // less than a user takes to read and close a popup.
  EXPECT_LT(took, 4000);
  EXPECT_EQ(workbooksWhenItEnded, 0) << "the opener had failed during the battery read";
  ASSERT_TRUE(WaitUntil([&] { return !told.isEmpty(); }, 10000)) << "the popup showed";
  EXPECT_TRUE(shownAfterIt) << "the popup opened inside the battery read";
  EXPECT_EQ(told.toStdString(), platform::text::Cp1252ToUtf8(texts::excel_start_failed.english));
  EXPECT_EQ(workbooks(), 0);
  CloseWindow();
}

}  // namespace
