// The whole program in the real Qt window: a click on "Logger Auslesen!"
// starts the read-out from the simulated logger, the progress grows while the
// window stays live, and a click on the same button, now "Abbrechen!",
// cancels it after the chunk on the line.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTest>

#include <gtest/gtest.h>

#include "app/main.h"
#include "core/state.h"
#include "platform/frontend.h"
#include "platform/qt/qt_front_end.h"
#include "platform/userint.h"
#include "tests/qt/qt_test_support.h"
#include "tests/sim/com_map.h"
#include "tests/sim/logger_sim.h"
#include "ui/Pendral_V2_6.h"

namespace {

using qttest::Find;

constexpr int kPort = 6;
constexpr int kChunks = 20;

TEST(QtReadout, TheReadButtonStartsAndCancelsTheReadOut) {
  sim::ComMapDir dir;
  sim::LoggerSim logger;
  ASSERT_TRUE(logger.ok());
  logger.Set("flash_used", std::to_string(kChunks * 65535));
  // Slow chunks, so that the read-out is still running when it is cancelled.
  std::string error;
  ASSERT_TRUE(logger.AddFault("delay:0.3@ReadFlash!", &error)) << error;
  dir.Map(kPort, logger.device());
  logger.Start();
  platform::qt::InstallQtFrontEnd();

  QPushButton* read = nullptr;
  QLineEdit* progressText = nullptr;
  QProgressBar* progress = nullptr;
  QPlainTextEdit* data = nullptr;
  QTabWidget* tabs = nullptr;
  std::vector<int> seen;  // the progress bar's values, as they were painted

  qttest::Script script;
  script.Add(
      "the read-out page",
      [&] {
        read = Find<QPushButton>("TAB_READOUT_READ");
        progressText = Find<QLineEdit>("TAB_READOUT_PROGRESS_TEXT");
        progress = Find<QProgressBar>("TAB_READOUT_PROGRESS");
        data = Find<QPlainTextEdit>("TAB_READOUT_DATA");
        tabs = Find<QTabWidget>("MAINPANEL_TAB");
        return qttest::Window("MAINPANEL") && read && progressText && progress && data && tabs;
      },
      [&] {
        SetCtrlVal(main_panel, MAINPANEL_COMPORT, kPort);
        tabs->setCurrentIndex(3);
      });
  script.Add(
      "the read button shown", [&] { return read->isVisible(); },
      [&] {
        EXPECT_EQ(read->text(), QStringLiteral("Logger Auslesen!"));
        QTest::mouseClick(read, Qt::LeftButton);
      });
  script.Add(
      "the first chunk shown",
      [&] { return progressText->text() == QStringLiteral("5.0  %"); },
      [&] {
        seen.push_back(progress->value());
        EXPECT_EQ(read->text(), QStringLiteral("Abbrechen!"));
        EXPECT_TRUE(data->document()->firstBlock().text().startsWith(
            QStringLiteral("12.03.2021 10:15:00,1.52,20.25,13.40,0.045")));
        // The window is live meanwhile: another page can be chosen.
        tabs->setCurrentIndex(2);
      });
  script.Add(
      "the progress grown",
      [&] { return progressText->text() == QStringLiteral("10.0  %"); },
      [&] {
        seen.push_back(progress->value());
        tabs->setCurrentIndex(3);
        QTest::mouseClick(read, Qt::LeftButton);
      });
  script.Add(
      "the read-out cancelled",
      [&] { return Find<QLabel>("MAINPANEL_STATUS_TEXT")->text() == QStringLiteral("OK!"); },
      [&] {
        EXPECT_EQ(read->text(), QStringLiteral("Logger Auslesen!"));
        seen.push_back(progress->value());
        QTest::mouseClick(Find<QPushButton>("MAINPANEL_EXIT"), Qt::LeftButton);
      });
  script.Start([] { QuitUserInterface(1); });

  char name[] = "ostrell-config";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(app_main(1, argv), 0);
  EXPECT_TRUE(script.finished());
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], 5);
  EXPECT_EQ(seen[1], 10);
  EXPECT_GE(seen[2], 10);
  EXPECT_LT(seen[2], 100);
  // Cancelled after the chunk on the line, and back at 9600 baud.
  auto frames = logger.Transcript();
  ASSERT_GE(frames.size(), 6u);
  EXPECT_EQ(frames.back().text, "SetBaudrate!9600");
  EXPECT_LT(frames.size(), 3u + kChunks + 1);
  for (const auto& f : frames) EXPECT_TRUE(f.baud_ok) << f.text;
  platform::ui::InstallFrontEnd(nullptr);
}

}  // namespace
