/*
 * Reads the sensor's identity texts and its measurement values over the link. Each read checks the
 * port, shows busy and empties its fields, then sends its request through sensor_power_bracket.
 * The bracket switches the sensor's supply on, hands the link result to a lambda that fills the
 * fields and sets the status, and then switches the supply off. The file also holds the two
 * hexadecimal helpers that the programming callbacks use to judge an entry.
 */
#include <cstdio>

#include "core/callbacks.h"
#include "core/state.h"
#include "core/texts.h"
#include "link/link.h"
#include "platform/formatio.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "sensor/sensor_service.h"
#include "ui/Pendral_V2_6.h"

namespace {

// The field is emptied before the exchange, so it ends up showing either the new reply or
// "Error!", never an old value. The lambda runs inside sensor_power_bracket, before that call
// returns.
void identity_read(const char* request, int field) {
  auto line = port_check();
  if (!line) return;
  status_busy(texts::busy_communication);
  SetCtrlVal(tab_sensor, field, "");
  sensor_power_bracket(PowerForm::A, request, [field](int result) {
    if (result >= 0) {
      SetCtrlVal(tab_sensor, field, reply_text());
      status_ok();
    } else {
      SetCtrlVal(tab_sensor, field, "Error!");
      status_error();
    }
  });
}

}  // namespace

void sensor_power_bracket(PowerForm form, std::string_view request,
                          const std::function<void(int result)>& show) {
  if (form == PowerForm::A) {
    // The reply to the power switch is not read; the request's send empties
    // the input queue of whatever arrived meanwhile.
    send_fenbus_message(com_port, kLinkBaud, 0, 0, "SwitchOnPower!0");
    Delay(0.2);
  } else {
    // The power-on exchange would set link_status from its own outcome. Restoring the saved value
    // means only the request's exchange leaves its mark there.
    int kept = link_status;
    request_exchange("SwitchOnPower!0");
    link_status = kept;
  }
  show(request_exchange(request));
  send_fenbus_message(com_port, kLinkBaud, 0, 0, "SwitchOffPower!");
}

bool all_hex_digits(std::string_view text) {
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Builds the value digit by digit. For example, "1F" with max 0xFF gives 1, then 1*16+15 = 31.
// "100" gives 1, 16 and then 256, which is above 255, so the result is -1.
long hex_entry_value(std::string_view text, long max) {
  long value = 0;
  for (char c : text) {
    int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                            : (std::toupper(c) - 'A' + 10);
    value = value * 16 + digit;
    // Stop before the number can overflow: any further digit keeps it above max.
    if (value > max) return -1;
  }
  return value;
}

CTRL_CALLBACK(read_serial_number_from_sensor) {
  if (event == EVENT_COMMIT) identity_read("GetSerialNumber!", TAB_SENSOR_SERIAL);
  return 0;
}

CTRL_CALLBACK(read_address_from_sensor) {
  if (event == EVENT_COMMIT) identity_read("GetAddress!", TAB_SENSOR_ADDRESS);
  return 0;
}

CTRL_CALLBACK(read_family_ID_from_sensor) {
  if (event == EVENT_COMMIT) identity_read("GetFamily!", TAB_SENSOR_FAMILY);
  return 0;
}

CTRL_CALLBACK(read_firmware_version_from_sensor) {
  if (event == EVENT_COMMIT) identity_read("GetFirmwareVersion!", TAB_SENSOR_FIRMWARE);
  return 0;
}

CTRL_CALLBACK(read_IDN_from_sensor) {
  if (event == EVENT_COMMIT) identity_read("GetIDN!", TAB_SENSOR_IDN);
  return 0;
}

CTRL_CALLBACK(read_sensor_measurement_values) {
  if (event != EVENT_COMMIT) return 0;
  auto line = port_check();
  if (!line) return 0;
  status_busy(texts::busy_communication);
  // Being a static local, the array can be named inside the capture-less lambdas below.
  static constexpr int kFields[] = {TAB_SENSOR_VALUE_1, TAB_SENSOR_VALUE_2, TAB_SENSOR_VALUE_3,
                                    TAB_SENSOR_VALUE_4};
  for (int f : kFields) SetCtrlVal(tab_sensor, f, "");
  // The measurement read uses the whole-exchange power-on (form B), while the identity reads use
  // form A.
  sensor_power_bracket(PowerForm::B, "GetAllMeasurements!", [](int result) {
    if (result < 0) {
      for (int f : kFields) SetCtrlVal(tab_sensor, f, "Error!");
      status_error();
      return;
    }
    int counts = 0;
    double reals[4] = {};
    // converted counts the values that were read. A reply of "12,1.5" gives 2: the first field
    // shows "12", the second "1.50", and the last two stay empty.
    int converted = Scan(reply_text(), "%s>%d,%f,%f,%f,%f", &counts,
                         &reals[0], &reals[1], &reals[2], &reals[3]);
    // A reply short of numbers still counts; the fields of the missing ones stay empty.
    char text[64];
    if (converted >= 1) {
      std::snprintf(text, sizeof text, "%d", counts);
      SetCtrlVal(tab_sensor, TAB_SENSOR_VALUE_1, text);
    }
    // Real value i needs converted >= i + 2, because the count takes the first converted slot.
    for (int i = 0; i < 3 && converted >= i + 2; ++i) {
      // Narrowed to single precision first: 0.045 shows as 0.05.
      std::snprintf(text, sizeof text, "%.2f", static_cast<double>(static_cast<float>(reals[i])));
      SetCtrlVal(tab_sensor, kFields[i + 1], text);
    }
    status_ok();
  });
  return 0;
}
