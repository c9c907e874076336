// ostrell-scripted-program SCRIPT: the program as its own main starts it, in
// the Qt window, with a script that works the window as a person would and
// says on stdout, one line each, when it has reached a moment that the test
// driving it waits for. The program's COM port is given as the second
// argument; everything else (the port mapping file, the panel state) comes
// from the working directory, as for the program itself.
//
//   readout    starts a read-out; "reading" once the first chunk is shown,
//              "leaving" once the read button is back at its start label,
//              "told" while a message popup is open
//   operation  reads the battery voltage on the GUI thread; "busy" while the
//              exchange runs, "ended state-file=0|1" when the button's callback
//              has returned (whether the panel state had been saved by then)
//   question   presses the erase button; "asking" while its question is open,
//              "ended" when the button's callback has returned
//   idle       "idle" once the window is shown
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/main.h"
#include "core/state.h"
#include "platform/frontend.h"
#include "platform/qt/qt_front_end.h"
#include "platform/userint.h"
#include "tests/qt/qt_test_support.h"
#include "ui/Pendral_V2_6.h"

namespace {

using qttest::Find;

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The main window shown, the COM port set and the page of the given index chosen.
void OpenPage(qttest::Script& script, int port, int page) {
  script.Add(
      "the main window",
      [] { return qttest::Window("MAINPANEL") && Find<QTabWidget>("MAINPANEL_TAB"); },
      [port, page] {
        SetCtrlVal(main_panel, MAINPANEL_COMPORT, port);
        Find<QTabWidget>("MAINPANEL_TAB")->setCurrentIndex(page);
      });
}

// Clicks a button once it is shown; the click returns when its callback has.
void Click(qttest::Script& script, const QString& button, std::function<void()> after) {
  script.Add(
      "the button " + button.toStdString(),
      [button] {
        auto* b = Find<QPushButton>(button);
        return b && b->isVisible();
      },
      [button, after] {
        QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton);
        after();
      });
}

// Runs `action` once `condition` holds, also while a step's click is still
// inside its callback: Qt fires no timer again inside its own timeout, so
// the script's timer cannot see that moment.
void Meanwhile(std::function<bool()> condition, std::function<void()> action) {
  auto* timer = new QTimer(QCoreApplication::instance());
  QObject::connect(timer, &QTimer::timeout, [timer, condition, action] {
    if (!condition()) return;
    timer->stop();
    action();
  });
  timer->start(10);
}

bool StatusReads(const char* prefix) {
  auto* status = Find<QLabel>("MAINPANEL_STATUS_TEXT");
  return status && status->text().startsWith(QString::fromUtf8(prefix));
}

bool Build(qttest::Script& script, const std::string& name, int port) {
  if (name == "readout") {
    OpenPage(script, port, 3);
    Click(script, "TAB_READOUT_READ", [] {});
    script.Add(
        "the first chunk shown",
        [] {
          return Find<QLineEdit>("TAB_READOUT_PROGRESS_TEXT")->text() == QStringLiteral("5.0  %");
        },
        [] { Say("reading"); });
    // A popup that the read-out's own thread raises (no communication).
    Meanwhile(
        [] {
          QWidget* popup = QApplication::activeModalWidget();
          return popup && popup->objectName() == QStringLiteral("MessagePopup");
        },
        [] { Say("told"); });
    script.Add(
        "the read button back at its start label",
        [] {
          return Find<QPushButton>("TAB_READOUT_READ")->text() ==
                 QStringLiteral("Logger Auslesen!");
        },
        [] { Say("leaving"); });
  } else if (name == "operation") {
    OpenPage(script, port, 2);
    Click(script, "TAB_MISC_READ_BATTERY", [] {
      bool saved = std::filesystem::exists(kPanelStateFile);
      Say(std::string("ended state-file=") + (saved ? "1" : "0"));
    });
    Meanwhile([] { return StatusReads("Kommunikation"); }, [] { Say("busy"); });
  } else if (name == "question") {
    OpenPage(script, port, 2);
    Click(script, "TAB_MISC_ERASE_FLASH", [] { Say("ended"); });
    Meanwhile(
        [] {
          QWidget* popup = QApplication::activeModalWidget();
          return popup && popup->objectName() == QStringLiteral("ConfirmPopup");
        },
        [] { Say("asking"); });
  } else if (name == "idle") {
    script.Add(
        "the main window", [] { return qttest::Window("MAINPANEL") != nullptr; },
        [] { Say("idle"); });
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ostrell-scripted-program readout|operation|question|idle PORT\n");
    return 2;
  }
  static int appArgc = 1;
  static char appName[] = "ostrell-config";
  static char* appArgv[] = {appName, nullptr};
  QApplication app(appArgc, appArgv);
  platform::qt::InstallQtFrontEnd();

  qttest::Script script;
  if (!Build(script, argv[1], std::atoi(argv[2]))) {
    std::fprintf(stderr, "ostrell-scripted-program: unknown script %s\n", argv[1]);
    return 2;
  }
  // The test driving it sets the deadlines; a step waits longer than they do.
  script.Start([] { QuitUserInterface(3); }, 60000);
  int result = app_main(appArgc, appArgv);
  // The front end's windows go before the application does.
  platform::ui::InstallFrontEnd(nullptr);
  return result;
}
