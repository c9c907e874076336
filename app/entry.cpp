/*
 * Installs the Qt front end, then runs app_main and returns its status.
 */
#include "app/main.h"
#include "platform/qt/qt_front_end.h"

int main(int argc, char* argv[]) {
  platform::qt::InstallQtFrontEnd();
  return app_main(argc, argv);
}
