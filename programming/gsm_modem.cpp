// The GSM modem tab: the enable switch dims or undims the modem's settings.
#include "core/callbacks.h"
#include "core/state.h"
#include "platform/userint.h"
#include "ui/Pendral_V2_6.h"

namespace {

// In the order they are dimmed. The switch and the captions never are, and
// dimming keeps every value: a dimmed text is still saved to a configuration
// file, and the switch alone decides what a programming run sends.
constexpr int kModemSettings[] = {
    TAB_GSM_PIN,         TAB_GSM_APN,      TAB_GSM_USER,         TAB_GSM_PASSWORD,
    TAB_GSM_FTP_SERVER,  TAB_GSM_FTP_USER, TAB_GSM_FTP_PASSWORD, TAB_GSM_FTP_PATH,
    TAB_GSM_INTERVAL,    TAB_GSM_STATION_ID, TAB_GSM_READ_BACK,
};

}  // namespace

CTRL_CALLBACK(enable_GSM_modem) {
  if (event != EVENT_COMMIT) return 0;
  int enabled = 0;
  GetCtrlVal(tab_gsm, TAB_GSM_ENABLE, &enabled);
  for (int control : kModemSettings) {
    SetCtrlAttribute(tab_gsm, control, ATTR_DIMMED, enabled == 1 ? 0 : 1);
  }
  return 0;
}
