// ostrell-screenshot: starts the program's panels through the Qt front end,
// switches the language through the program's own callback, and grabs each
// tab page of the main window into a PNG file. It also lists every text that
// does not fit the place the resource file gives it.
//
//   ostrell-screenshot [--out DIR] [--lang 0|1] [--page N] [--panels] [-platform NAME]
//
// Without --lang and --page: both languages, all pages. --panels also shows
// and grabs the preview and log panels. The program runs in a
// scratch working directory, so no saved panel state is read or written.
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main.h"
#include "core/state.h"
#include "platform/qt/qt_front_end.h"
#include "platform/frontend.h"
#include "platform/ui_dispatch.h"
#include "platform/ui_model.h"
#include "platform/userint.h"
#include "tests/qt/layout_check.h"
#include "ui/Pendral_V2_6.h"

namespace {

QWidget* MainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QLatin1String("MAINPANEL") && w->isVisible()) return w;
  }
  return nullptr;
}

int Usage() {
  std::fprintf(stderr,
               "usage: ostrell-screenshot [--out DIR] [--lang 0|1] [--page N] [--panels]\n");
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  QString out = QStringLiteral("screenshots");
  std::vector<int> languages{0, 1};
  std::vector<int> pages{0, 1, 2, 3, 4};
  bool panels = false;
  std::vector<char*> qtArgs{argv[0]};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) {
      out = QString::fromLocal8Bit(argv[++i]);
    } else if (a == "--lang" && i + 1 < argc) {
      languages = {std::atoi(argv[++i])};
    } else if (a == "--page" && i + 1 < argc) {
      pages = {std::atoi(argv[++i])};
    } else if (a == "--panels") {
      panels = true;
    } else if (a == "-platform" && i + 1 < argc) {
      qtArgs.push_back(argv[i]);
      qtArgs.push_back(argv[++i]);
    } else {
      return Usage();
    }
  }
  QDir().mkpath(out);
  out = QDir(out).absolutePath();

  namespace fs = std::filesystem;
  fs::path scratch = fs::temp_directory_path() / ("ostrell-screenshot-" + std::to_string(getpid()));
  fs::create_directories(scratch);
  fs::path home = fs::current_path();
  fs::current_path(scratch);

  int qtArgc = static_cast<int>(qtArgs.size());
  qtArgs.push_back(nullptr);
  platform::qt::InstallQtFrontEnd();
  QApplication app(qtArgc, qtArgs.data());

  int failures = 0;
  QTimer::singleShot(0, [&] {
    QWidget* window = MainWindow();
    if (!window) {
      std::fprintf(stderr, "the main window did not appear\n");
      ++failures;
      QuitUserInterface(1);
      return;
    }
    for (int language : languages) {
      platform::ui::UserSetInt(main_panel, MAINPANEL_LANGUAGE, language);
      const char* tag = language == 0 ? "de" : "en";
      for (int page : pages) {
        SetActiveTabPage(main_panel, MAINPANEL_TAB, page);
        ProcessDrawEvents();
        int pagePanel = 0;
        GetPanelHandleFromTabPage(main_panel, MAINPANEL_TAB, page, &pagePanel);
        std::string name;
        platform::ui::WithModel([&](platform::ui::Model& m) {
          if (auto* p = m.FindPanel(pagePanel)) name = p->name;
        });
        QString file = QStringLiteral("%1/%2-%3-%4.png")
                           .arg(out, QLatin1String(tag))
                           .arg(page)
                           .arg(QString::fromStdString(name));
        if (!window->grab().save(file)) {
          std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
          ++failures;
        } else {
          std::printf("%s\n", qPrintable(file));
        }
      }
      for (const QString& problem : layoutcheck::Problems(window)) {
        std::printf("[%s] %s\n", tag, qPrintable(problem));
      }
      for (int panel : panels ? std::vector<int>{preview_panel, textbox_panel} : std::vector<int>{}) {
        DisplayPanel(panel);
        ProcessDrawEvents();
        for (QWidget* w : QApplication::topLevelWidgets()) {
          if (w == window || !w->isVisible() || w->objectName().isEmpty()) continue;
          QString file = QStringLiteral("%1/%2-%3.png").arg(out, QLatin1String(tag), w->objectName());
          if (w->grab().save(file)) std::printf("%s\n", qPrintable(file));
          for (const QString& problem : layoutcheck::Problems(w)) {
            std::printf("[%s] %s\n", tag, qPrintable(problem));
          }
        }
        HidePanel(panel);
        ProcessDrawEvents();
      }
    }
    QuitUserInterface(0);
  });

  char* programArgv[] = {argv[0], nullptr};
  int rc = app_main(1, programArgv);
  platform::ui::InstallFrontEnd(nullptr);
  fs::current_path(home);
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return rc != 0 ? rc : (failures ? 1 : 0);
}
