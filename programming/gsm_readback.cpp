// Reading the GSM modem's settings back out of the logger into the GSM page:
// the nine texts as the logger holds them, and the send interval.
#include <string>
#include <string_view>

#include "core/callbacks.h"
#include "core/state.h"
#include "core/texts.h"
#include "link/link.h"
#include "platform/formatio.h"
#include "platform/userint.h"
#include "programming/programming.h"
#include "ui/Pendral_V2_6.h"

namespace {

// What the interval field shows when the logger's interval could not be read.
constexpr int kIntervalUnknown = 99999;

struct ModemText {
  std::string_view request;
  int field;
};
constexpr ModemText kModemTexts[] = {
    {"GetModemPIN!", TAB_GSM_PIN},
    {"GetModemAPN!", TAB_GSM_APN},
    {"GetModemUSER!", TAB_GSM_USER},
    {"GetModemPWD!", TAB_GSM_PASSWORD},
    {"GetModemFTPSERV!", TAB_GSM_FTP_SERVER},
    {"GetModemFTPUN!", TAB_GSM_FTP_USER},
    {"GetModemFTPPW!", TAB_GSM_FTP_PASSWORD},
    {"GetModemFTPPUTPATH!", TAB_GSM_FTP_PATH},
    {"GetStationID!", TAB_GSM_STATION_ID},
};

}  // namespace

CTRL_CALLBACK(get_GSM_configuration_from_Logger) {
  if (event != EVENT_COMMIT) return 0;
  auto line = port_check();
  if (!line) return 0;

  for (const ModemText& text : kModemTexts) SetCtrlVal(tab_gsm, text.field, "");
  status_busy(texts::busy_communication);

  // A text that fails shows so in its own field; the others are still read.
  bool failed = false;
  for (const ModemText& text : kModemTexts) {
    bool ok = request_exchange(text.request) >= 0;
    SetCtrlVal(tab_gsm, text.field, ok ? reply_text() : std::string_view("Error!"));
    failed = failed || !ok;
  }

  // The logger counts the interval in seconds; the page shows whole minutes.
  int seconds = 0;
  if (request_exchange("GetModemInterval!") < 0 ||
      Scan(reply_text(), "%s>%d", &seconds) != 1) {
    SetCtrlVal(tab_gsm, TAB_GSM_INTERVAL, kIntervalUnknown);
    status_error();
    return 0;
  }
  SetCtrlVal(tab_gsm, TAB_GSM_INTERVAL, seconds / 60);
  if (failed) status_error();
  else status_ok();
  return 0;
}
