// The logger information page: supply voltage, firmware version, serial
// number and identification string (IDN), and writing a new IDN.
#include "core/callbacks.h"
#include "core/state.h"
#include "core/texts.h"
#include "link/link.h"
#include "platform/userint.h"
#include "ui/Pendral_V2_6.h"

namespace {

constexpr std::string_view kSetIdn = "SetIDN!";
// What a request text leaves for the IDN after "SetIDN!".
constexpr std::size_t kMaxIdn = kMaxRequestText - kSetIdn.size();

void show_result(int field, bool ok, std::string_view text) {
  if (ok) {
    SetCtrlVal(tab_misc, field, text);
    status_ok();
  } else {
    SetCtrlVal(tab_misc, field, "Error!");
    status_error();
  }
}

// The four reads: one request, any reply shown as it arrived.
void read_into_field(std::string_view request, int field) {
  auto line = port_check();
  if (!line) return;
  status_busy(texts::busy_communication);
  SetCtrlVal(tab_misc, field, "");
  int r = request_exchange(request);
  // The reply is a text: it ends at the first zero byte, as for every reader.
  show_result(field, r >= 0, reply_text());
}

}  // namespace

CTRL_CALLBACK(read_battery_voltage) {
  if (event == EVENT_COMMIT) read_into_field("GetBatVoltage!", TAB_MISC_BATTERY);
  return 0;
}

CTRL_CALLBACK(read_firmware_version) {
  if (event == EVENT_COMMIT) read_into_field("GetFirmwareVersion!", TAB_MISC_FIRMWARE);
  return 0;
}

CTRL_CALLBACK(read_serial_number_from_logger) {
  if (event == EVENT_COMMIT) read_into_field("GetSerialNumber!", TAB_MISC_SERIAL);
  return 0;
}

CTRL_CALLBACK(read_IDN_from_logger) {
  if (event == EVENT_COMMIT) read_into_field("GetIDN!", TAB_MISC_IDN);
  return 0;
}

CTRL_CALLBACK(program_IDN_into_logger) {
  if (event != EVENT_COMMIT) return 0;
  // Refused before the question while another operation holds the line.
  auto operation = take_line();
  if (!operation) return 0;
  if (!confirm_popup(texts::overwrite_idn_title, texts::overwrite_idn_question)) return 0;
  auto line = port_check();
  if (!line) return 0;

  std::string idn;
  GetCtrlVal(tab_misc, TAB_MISC_NEW_IDN, &idn);
  // A longer IDN does not fit the request frame; cutting it would write an
  // IDN the user did not enter.
  if (idn.size() > kMaxIdn) {
    error_popup(texts::idn_too_long_title, texts::idn_too_long);
    return 0;
  }

  status_busy(texts::busy_communication);
  text_buffer = idn;
  SetCtrlVal(tab_misc, TAB_MISC_IDN, "");
  command_buffer = std::string(kSetIdn) + text_buffer;
  // The reply to the write is not judged: the read-back decides.
  if (request_exchange(command_buffer) < 0) show_result(TAB_MISC_IDN, false, "");

  int r = request_exchange("GetIDN!");
  std::string_view reply = reply_text();
  show_result(TAB_MISC_IDN, r >= 0 && reply == text_buffer, reply);
  return 0;
}
