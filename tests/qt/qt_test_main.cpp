// The Qt tests share one QApplication, made before any test runs; each test
// installs its own front end, which uses it.
#include <QApplication>

#include <gtest/gtest.h>

#include "platform/frontend.h"

int main(int argc, char* argv[]) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  int result = RUN_ALL_TESTS();
  // The front end's windows go before the application does.
  platform::ui::InstallFrontEnd(nullptr);
  return result;
}
