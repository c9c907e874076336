#pragma once

namespace platform::qt {
// Makes the Qt window the front end that InitRunTimeEngine starts. Init
// creates the QApplication, unless the process has one already (a test or a
// tool that drives the windows), which it then uses as it is.
void InstallQtFrontEnd();
}  // namespace platform::qt
