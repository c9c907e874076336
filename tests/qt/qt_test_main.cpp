// The Qt tests share one QApplication, made before any test runs; each test
// installs its own front end, which uses it.
#include <QApplication>

#include <gtest/gtest.h>

#include "platform/frontend.h"

#if defined(__SANITIZE_THREAD__)
// Debian's Qt is not built for ThreadSanitizer: what Qt's own threads (its
// thread pool, the font database) do with the memory they hand each other
// is invisible to it and comes out as races inside Qt. Only what happens
// inside Qt's libraries and platform plugins is left unchecked; our code,
// the front end's hand-over to the GUI thread included, stays checked.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libQt6Core.so\n"
         "called_from_lib:libQt6Gui.so\n"
         "called_from_lib:libQt6Widgets.so\n"
         "called_from_lib:libQt6Test.so\n"
         "called_from_lib:libqoffscreen.so\n"
         "called_from_lib:libqxcb.so\n"
         "called_from_lib:libQt6XcbQpa.so\n"
         "called_from_lib:libfontconfig.so\n"
         "called_from_lib:libglib-2.0.so\n";
}
#endif

int main(int argc, char* argv[]) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  int result = RUN_ALL_TESTS();
  // The front end's windows go before the application does.
  platform::ui::InstallFrontEnd(nullptr);
  return result;
}
