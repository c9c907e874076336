#include <cstdio>
#include <string>

#include "core/callbacks.h"
#include "core/state.h"
#include "core/texts.h"
#include "link/link.h"
#include "platform/userint.h"
#include "sensor/sensor_service.h"
#include "ui/Pendral_V2_6.h"

namespace {

// A program operation reads at most this much of its entry, a live check this much.
constexpr std::size_t kEntryRead = 99;
constexpr std::size_t kLiveCheckRead = 9;
constexpr std::size_t kMaxIdn = 49;

std::string entry_text(int entry, std::size_t limit) {
  std::string text;
  GetCtrlVal(tab_sensor, entry, &text);
  if (text.size() > limit) text.resize(limit);
  return text;
}

// The hexadecimal checks that the address and the family ID share; the
// value, or -1 after the refusal's popup.
long checked_hex_entry(const std::string& text, long max, const BilingualText& missing,
                       const BilingualText& outOfRange) {
  if (text.empty()) {
    error_popup(texts::sensor_hint_title, missing);
    return -1;
  }
  if (!all_hex_digits(text)) {
    error_popup(texts::sensor_attention_title, texts::sensor_hex_digits_only);
    return -1;
  }
  long value = hex_entry_value(text, max);
  if (value < 0) error_popup(texts::sensor_hint_title, outOfRange);
  return value;
}

// Sends the request inside the power bracket and accepts it only when the
// sensor echoes one of the expected texts; the echo field then shows `shown`.
void program_setting(const std::string& request, const std::vector<std::string>& echoes,
                     int echoField, const std::string& shown) {
  command_buffer = request;
  status_busy(texts::busy_communication);
  sensor_power_bracket(PowerForm::A, command_buffer, [&](int result) {
    if (result < 0) {
      status_error();
      error_popup(texts::sensor_error_title, texts::sensor_no_communication);
      return;
    }
    // The whole reply must match, as a text: it ends at the first zero byte.
    std::string reply(reply_text());
    for (const auto& echo : echoes) {
      if (reply == echo) {
        SetCtrlVal(tab_sensor, echoField, shown);
        status_ok();
        return;
      }
    }
    status_error();
  });
}

void live_hex_check(int entry, int button) {
  bool bad = !all_hex_digits(entry_text(entry, kLiveCheckRead));
  SetCtrlAttribute(tab_sensor, entry, ATTR_TEXT_BGCOLOR, bad ? VAL_RED : VAL_WHITE);
  SetCtrlAttribute(tab_sensor, button, ATTR_DIMMED, bad ? 1 : 0);
}

}  // namespace

CTRL_CALLBACK(program_sensor_address) {
  if (event != EVENT_COMMIT) return 0;
  auto line = port_check();
  if (!line) return 0;
  long value = checked_hex_entry(
      entry_text(TAB_SENSOR_NEW_ADDRESS, kEntryRead), 0xFFFFFF, texts::sensor_address_missing,
      texts::sensor_address_out_of_range);
  if (value < 0) return 0;
  char echo[24];
  std::snprintf(echo, sizeof echo, "%06lX", value);
  program_setting(std::string("SetAddress!") + echo, {echo}, TAB_SENSOR_ADDRESS, echo);
  return 0;
}

CTRL_CALLBACK(program_sensor_family_ID) {
  if (event != EVENT_COMMIT) return 0;
  auto line = port_check();
  if (!line) return 0;
  long value = checked_hex_entry(
      entry_text(TAB_SENSOR_NEW_FAMILY, kEntryRead), 0xFF, texts::sensor_family_missing,
      texts::sensor_family_out_of_range);
  if (value < 0) return 0;
  char hex[24], decimal[24];
  std::snprintf(hex, sizeof hex, "%02lX", value);
  std::snprintf(decimal, sizeof decimal, "%ld", value);
  // Sensors echo the family ID in hexadecimal or in decimal.
  program_setting(std::string("SetFamily!") + hex, {hex, decimal}, TAB_SENSOR_FAMILY, hex);
  return 0;
}

CTRL_CALLBACK(program_sensor_IDN) {
  if (event != EVENT_COMMIT) return 0;
  auto line = port_check();
  if (!line) return 0;
  std::string idn = entry_text(TAB_SENSOR_NEW_IDN, kEntryRead);
  if (idn.empty()) {
    error_popup(texts::sensor_hint_title, texts::sensor_idn_missing);
    return 0;
  }
  if (idn.size() > kMaxIdn) {
    error_popup(texts::sensor_hint_title, texts::sensor_idn_too_long);
    return 0;
  }
  program_setting("SetIDN!" + idn, {idn}, TAB_SENSOR_IDN, idn);
  return 0;
}

CTRL_CALLBACK(check_entered_sensor_address) {
  if (event == EVENT_VAL_CHANGED) live_hex_check(TAB_SENSOR_NEW_ADDRESS, TAB_SENSOR_PROGRAM_ADDRESS);
  return 0;
}

CTRL_CALLBACK(check_entered_family_ID) {
  if (event == EVENT_VAL_CHANGED) live_hex_check(TAB_SENSOR_NEW_FAMILY, TAB_SENSOR_PROGRAM_FAMILY);
  return 0;
}
