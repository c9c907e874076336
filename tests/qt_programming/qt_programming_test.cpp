// A click on the real "Program Logger !" button with the simulated logger on
// the selected COM port: the log window fills line by line and the window
// keeps painting while the run goes on, not only when it has ended.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "app/main.h"
#include "core/state.h"
#include "platform/frontend.h"
#include "platform/qt/qt_front_end.h"
#include "platform/ui_model.h"
#include "platform/userint.h"
#include "tests/qt/qt_test_support.h"
#include "tests/sim/com_map.h"
#include "tests/sim/logger_sim.h"
#include "ui/Pendral_V2_6.h"

namespace {

constexpr int kPort = 6;

using qttest::Find;
using qttest::WaitUntil;

// Counts the paints of the log and the status display and keeps what each
// showed, on the GUI thread; the simulated logger reads the count from its own.
class PaintRecorder : public QObject {
 public:
  PaintRecorder(QPlainTextEdit* log, QLabel* status) : log_(log), status_(status) {
    log->viewport()->installEventFilter(this);
    status->installEventFilter(this);
  }
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    ++paints;
    std::lock_guard lock(mu);
    if (object == status_) statusTexts.push_back(status_->text().toStdString());
    else logTexts.push_back(log_->toPlainText().toStdString());
    return false;
  }
  std::atomic<int> paints{0};
  std::mutex mu;
  std::vector<std::string> logTexts, statusTexts;

 private:
  QPlainTextEdit* log_;
  QLabel* status_;
};

bool AnyContains(const std::vector<std::string>& texts, const std::string& part) {
  for (const auto& t : texts) {
    if (t.find(part) != std::string::npos) return true;
  }
  return false;
}

TEST(QtProgramming, TheLogFillsAndTheWindowPaintsWhileTheRunGoesOn) {
  sim::ComMapDir dir;
  sim::LoggerSim logger;
  ASSERT_TRUE(logger.ok());
  dir.Map(kPort, logger.device());
  logger.Start();

  RegisterAllCallbacks();
  platform::qt::InstallQtFrontEnd();
  static char name[] = "test_qt_programming";
  char* argv[] = {name, nullptr};
  ASSERT_EQ(InitRunTimeEngine(1, argv), 1);
  main_panel = LoadPanel(0, OSTRELL_UIR, MAINPANEL);
  ASSERT_GT(main_panel, 0);
  textbox_panel = LoadPanel(0, OSTRELL_UIR, TEXTBOXPANEL);
  GetPanelHandleFromTabPage(main_panel, MAINPANEL_TAB, 0, &tab_program);
  GetPanelHandleFromTabPage(main_panel, MAINPANEL_TAB, 1, &tab_gsm);
  SetCtrlVal(main_panel, MAINPANEL_LANGUAGE, 1);
  CallCtrlCallback(main_panel, MAINPANEL_LANGUAGE, EVENT_COMMIT, 0, 0, nullptr);
  CallCtrlCallback(main_panel, MAINPANEL_LOGGER_TYPE, EVENT_COMMIT, 0, 0, nullptr);
  const char* row1[] = {"1", "a", "12f", "GetWaterContent!"};
  for (int c = 3; c <= 6; ++c) {
    SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, MakePoint(c, 1), row1[c - 3]);
  }
  SetCtrlVal(main_panel, MAINPANEL_COMPORT, kPort);
  status_idle();
  SetActiveTabPage(main_panel, MAINPANEL_TAB, 0);
  DisplayPanel(main_panel);
  // The log window is shown once, so its widgets exist before the run.
  DisplayPanel(textbox_panel);

  QPushButton* button = nullptr;
  QPlainTextEdit* log = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    button = Find<QPushButton>("TAB_PROGRAM_PROGRAM_LOGGER");
    log = Find<QPlainTextEdit>("TEXTBOXPANEL_LOG");
    return button && button->isVisible() && log && log->isVisible();
  }, 10000));
  EXPECT_EQ(button->text(), QStringLiteral("Program Logger !"));
  auto* status = Find<QLabel>("MAINPANEL_STATUS_TEXT");
  ASSERT_NE(status, nullptr);
  WaitUntil([] { return false; }, 200);  // the first paints are done
  PaintRecorder recorder(log, status);

  // Two moments of the run, seen from the logger's side of the line.
  std::atomic<int> paintsAtFlash{-1}, paintsAtClock{-1};
  logger.SetHandler("SetFlashFlag!", [&](sim::LoggerSim&, std::string_view args) {
    paintsAtFlash = recorder.paints.load();
    return std::optional<std::string>(args);
  });
  logger.SetHandler("SetTime!", [&](sim::LoggerSim&, std::string_view args) {
    paintsAtClock = recorder.paints.load();
    return std::optional<std::string>(args);
  });

  QTest::mouseClick(button, Qt::LeftButton);  // returns when the run has ended
  std::vector<std::string> logDuring, statusDuring;
  {
    std::lock_guard lock(recorder.mu);
    logDuring = recorder.logTexts;
    statusDuring = recorder.statusTexts;
  }

  EXPECT_GT(paintsAtFlash.load(), 0) << "painted between the click and the third setting";
  EXPECT_GT(paintsAtClock.load(), paintsAtFlash.load()) << "painted again while the run went on";
  EXPECT_TRUE(AnyContains(statusDuring, "Programming\nin progress!\n\nPlease wait!"));
  // A log painted half-way: the flash step done, the clock not yet.
  bool halfWay = false;
  for (const auto& t : logDuring) {
    halfWay = halfWay || (t.find("Configuration of FLASH memory... ok!") != std::string::npos &&
                          t.find("Set logger clock") == std::string::npos);
  }
  EXPECT_TRUE(halfWay) << "the log was painted while it grew";

  EXPECT_TRUE(WaitUntil([&] { return status->text() == QStringLiteral("OK!"); }, 5000));
  QString shown = log->toPlainText();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("Logger configuration started:\n\n"
                                              "Configuration of acustic signals... ok!\n")))
      << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("Program measurement command 1... ok!\n")));
  EXPECT_TRUE(shown.endsWith(QStringLiteral("until the configuration cable is removed!")));
  // One row and no modem: from the type check to the modem flag, 13 requests.
  auto sent = logger.TranscriptTexts(13);
  ASSERT_EQ(sent.size(), 13u);
  EXPECT_EQ(sent.front(), "GetLoggerType!");
  EXPECT_EQ(sent[7], "SetCommandList!2,1,0A,00012F,GetWaterContent!");
  EXPECT_EQ(sent.back(), "SetModemFlag!0");

  DiscardPanel(textbox_panel);
  DiscardPanel(main_panel);
  main_panel = textbox_panel = 0;
  platform::ui::InstallFrontEnd(nullptr);
}

}  // namespace
