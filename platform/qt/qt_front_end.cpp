#include "platform/qt/qt_front_end.h"

#include "platform/headless.h"

namespace platform::qt {
// Placeholder until the Qt renderer lands: runs headless.
void InstallQtFrontEnd() {
  platform::ui::InstallFrontEnd(std::make_shared<platform::ui::HeadlessFrontEnd>());
}
}  // namespace platform::qt
