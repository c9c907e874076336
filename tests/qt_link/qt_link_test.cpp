// A click on the real "Measure Battery Voltage!" button of the Qt window, with
// the simulated logger on the selected COM port, shows the logger's voltage.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/callbacks.h"
#include "app/state.h"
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

TEST(QtLoggerPage, BatteryButtonShowsTheLoggersVoltage) {
  sim::ComMapDir dir;
  sim::LoggerSim logger;
  ASSERT_TRUE(logger.ok());
  logger.Set("battery", "12.47");
  dir.Map(kPort, logger.device());
  logger.Start();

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

  DiscardPanel(main_panel);
  main_panel = 0;
  platform::ui::InstallFrontEnd(nullptr);
}

}  // namespace
