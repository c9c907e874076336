// The whole program through the real Qt front end: its main thread runs the
// event loop while a script works the real widgets, as a person would.
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/main.h"
#include "core/state.h"
#include "platform/frontend.h"
#include "platform/qt/qt_front_end.h"
#include "platform/ui_model.h"
#include "platform/ui_dispatch.h"
#include "platform/userint.h"
#include "tests/qt/layout_check.h"
#include "tests/qt/program_script.h"
#include "tests/qt/qt_test_support.h"
#include "ui/Pendral_V2_6.h"
#include "tests/support/work_dir.h"

namespace {

namespace fs = std::filesystem;
using qttest::Find;
using qttest::RunTheProgramWith;

// What the layout check finds in the measurement table, one a line.
std::string TableProblems() {
  QStringList found = layoutcheck::Problems(qttest::Window("MAINPANEL"));
  return found.filter(QRegularExpression(QStringLiteral("^TAB_PROGRAM_TABLE ")))
      .join(QLatin1Char('\n'))
      .toStdString();
}

TEST(Program, LanguageChosenInTheWindowIsSavedAtExit) {
  testsupport::WorkDir dir;
  platform::qt::InstallQtFrontEnd();

  QComboBox* language = nullptr;
  QTabWidget* tabs = nullptr;
  QTableView* table = nullptr;
  auto activeCell = [&] { return table->model()->index(0, 1); };  // row 1, column 2

  qttest::Script script;
  script.Add(
      "the main window with its language ring",
      [&] {
        language = Find<QComboBox>("MAINPANEL_LANGUAGE");
        tabs = Find<QTabWidget>("MAINPANEL_TAB");
        table = Find<QTableView>("TAB_PROGRAM_TABLE");
        return qttest::Window("MAINPANEL") && language && tabs && table;
      },
      [&] {
        EXPECT_EQ(language->currentText(), QStringLiteral("Deutsch"));
        QTest::keyClick(language, Qt::Key_Down);
      });
  script.Add(
      "the texts in English", [&] { return tabs->tabText(0) == QLatin1String("Logger Program"); },
      [&] {
        EXPECT_EQ(activeCell().data().toString(), QStringLiteral("Yes"));
        QRect cell = table->visualRect(activeCell());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
      });
  script.Add(
      "row 1 turned inactive",
      [&] {
        return activeCell().data().toString() == QLatin1String("No") &&
               activeCell().data(Qt::BackgroundRole).value<QColor>() == QColor(0xE0, 0xE0, 0xE0);
      },
      [&] { QTest::mouseClick(Find<QPushButton>("MAINPANEL_EXIT"), Qt::LeftButton); });
  RunTheProgramWith(script);
  std::string state = dir.Read(kPanelStateFile);
  EXPECT_NE(state.find("\nMAINPANEL_LANGUAGE=1\n"), std::string::npos) << state;
  platform::ui::InstallFrontEnd(nullptr);
}

// The longest built-in command, chosen in an active row, shows whole beside
// its ring's arrow, in both languages.
TEST(Program, TheLongestCommandShowsWholeInTheTable) {
  testsupport::WorkDir dir;
  platform::qt::InstallQtFrontEnd();
  QTableView* table = nullptr;
  QTabWidget* tabs = nullptr;
  const QString longest = QStringLiteral("GetAllMeasurements!");

  qttest::Script script;
  script.Add(
      "the main window with its table",
      [&] {
        table = Find<QTableView>("TAB_PROGRAM_TABLE");
        tabs = Find<QTabWidget>("MAINPANEL_TAB");
        return qttest::Window("MAINPANEL") && table && tabs && table->model()->rowCount() == 200;
      },
      [&] { SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, MakePoint(6, 1), longest.toStdString()); });
  script.Add(
      "the command chosen in row 1",
      [&] { return table->model()->index(0, 5).data().toString() == longest; },
      [&] {
        EXPECT_EQ(TableProblems(), "");
        platform::ui::UserSetInt(main_panel, MAINPANEL_LANGUAGE, 1);
      });
  script.Add(
      "the texts in English", [&] { return tabs->tabText(0) == QLatin1String("Logger Program"); },
      [&] {
        EXPECT_EQ(table->model()->index(0, 5).data().toString(), longest);
        EXPECT_EQ(TableProblems(), "");
        QuitUserInterface(0);
      });
  RunTheProgramWith(script);
  platform::ui::InstallFrontEnd(nullptr);
}

// The preview belongs to the main window, whose format rings change it: the
// window system keeps it in front of the main window (transient for it),
// with its own title and size.
TEST(Program, ThePreviewIsAWindowOfTheMainWindow) {
  testsupport::WorkDir dir;
  platform::qt::InstallQtFrontEnd();
  qttest::Script script;
  script.Add(
      "the main window", [] { return qttest::Window("MAINPANEL") != nullptr; },
      [] { DisplayPanel(preview_panel); });
  script.Add(
      "the preview", [] { return qttest::Window("PREVIEWPANEL") != nullptr; },
      [] {
        QWidget* main = qttest::Window("MAINPANEL");
        QWidget* preview = qttest::Window("PREVIEWPANEL");
        ASSERT_NE(preview->windowHandle(), nullptr);
        EXPECT_EQ(preview->windowHandle()->transientParent(), main->windowHandle());
        EXPECT_EQ(preview->windowTitle(), QStringLiteral("Vorschau / Preview"));
        // 800 across inside a frame like the main window's (2 a side) is
        // more than the offscreen screen's 800 hold.
        EXPECT_EQ(preview->size(), QSize(796, 600));
        QuitUserInterface(0);
      });
  RunTheProgramWith(script);
  platform::ui::InstallFrontEnd(nullptr);
}

// An access point name longer than the entry lets anyone type, as a
// configuration load sets it: the entry shows all of it, an edit keeps the
// rest, and typing makes it no longer.
TEST(Program, AModemTextLongerThanItsEntryTakesShowsWholeAndStaysWholeThroughAnEdit) {
  testsupport::WorkDir dir;
  platform::qt::InstallQtFrontEnd();
  QLineEdit* apn = nullptr;
  std::string loaded;
  for (int i = 0; loaded.size() < 200; ++i) loaded += "apn" + std::to_string(i) + ".";
  loaded.resize(200);
  auto held = [] {
    std::string text;
    GetCtrlVal(tab_gsm, TAB_GSM_APN, &text);
    return text;
  };

  qttest::Script script;
  script.Add(
      "the main window with the modem page",
      [&] {
        apn = Find<QLineEdit>("TAB_GSM_APN");
        return qttest::Window("MAINPANEL") && apn && Find<QTabWidget>("MAINPANEL_TAB");
      },
      [&] {
        SetCtrlVal(tab_gsm, TAB_GSM_ENABLE, 1);
        CallCtrlCallback(tab_gsm, TAB_GSM_ENABLE, EVENT_COMMIT, 0, 0, nullptr);
        SetCtrlVal(tab_gsm, TAB_GSM_APN, loaded);
        Find<QTabWidget>("MAINPANEL_TAB")->setCurrentIndex(1);
      });
  script.Add(
      "the access point name shown", [&] { return apn->isVisible() && apn->isEnabled(); },
      [&] {
        EXPECT_EQ(apn->text().toStdString(), loaded);
        apn->setFocus();
        QTest::keyClick(apn, Qt::Key_Home);
        QTest::keyClick(apn, Qt::Key_Delete);
        QTest::keyClick(apn, Qt::Key_Delete);
        EXPECT_EQ(held(), loaded.substr(2)) << "an edit keeps the rest";
        QTest::keyClicks(apn, QStringLiteral("x"));
        EXPECT_EQ(held(), loaded.substr(2)) << "typing makes it no longer";
        EXPECT_EQ(apn->text().toStdString(), held());
        QuitUserInterface(0);
      });
  RunTheProgramWith(script);
  platform::ui::InstallFrontEnd(nullptr);
}

}  // namespace
