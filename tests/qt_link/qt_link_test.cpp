// A click on the real "Measure Battery Voltage!" button of the Qt window, with
// the simulated logger on the selected COM port, shows the logger's voltage.
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/main.h"
#include "core/state.h"
#include "platform/frontend.h"
#include "platform/qt/qt_front_end.h"
#include "platform/ui_model.h"
#include "platform/userint.h"
#include "tests/sim/com_map.h"
#include "tests/qt/qt_test_support.h"
#include "tests/sim/logger_sim.h"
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

}  // namespace
