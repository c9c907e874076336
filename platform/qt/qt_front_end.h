#pragma once

namespace platform::qt {
// Makes the Qt window the front end that InitRunTimeEngine starts.
void InstallQtFrontEnd();
}  // namespace platform::qt
