#include "app/callbacks.h"
#include "app/state.h"
#include "platform/userint.h"
#include "ui/Pendral_V2_6.h"

// Minimal until the full text table lands.
CTRL_CALLBACK(select_language) {
  (void)panel; (void)control; (void)callbackData; (void)eventData1; (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  int v = 0;
  GetCtrlVal(main_panel, MAINPANEL_LANGUAGE, &v);
  language = v;
  platform::ui::SetPopupLanguage(v);
  GetCtrlVal(main_panel, MAINPANEL_LOGGER_TYPE, &v);
  logger_type = v;
  return 0;
}
