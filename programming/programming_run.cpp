// The programming run: the whole configuration of the program and GSM pages
// written into the connected logger, step by step, with a log line per step,
// the status display, and a number that names the step that failed.
#include <cstdio>
#include <string>
#include <string_view>

#include "core/callbacks.h"
#include "core/state.h"
#include "core/texts.h"
#include "link/link.h"
#include "platform/formatio.h"
#include "platform/ui_model.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "programming/measurement_table.h"
#include "programming/programming.h"
#include "ui/Pendral_V2_6.h"

namespace {

// programming_error_number: which step failed. 12 is not used; 100 (the
// logger type, the table, a request too long) has no number popup, as its
// own popup has said what is wrong.
constexpr int kErrorLowBatLimit = 3;
constexpr int kErrorClock = 7;
constexpr int kErrorStartTime = 8;
constexpr int kErrorInterval = 9;
constexpr int kErrorModemOffLink = 10;
constexpr int kErrorModemFlagReply = 11;
constexpr int kErrorModemOnLink = 13;
constexpr int kErrorModemInterval = 23;
constexpr int kErrorSignals = 99;
constexpr int kErrorBeforeSending = 100;

constexpr int kShortestQuietInterval = 60;  // seconds; below it the user is warned

// The fixed settings (failure numbers 1 to 3): requests whose whole reply must
// be one text.
struct FixedStep {
  const BilingualText& log;
  std::string_view request;
  std::string_view reply;
  int error;
};
constexpr FixedStep kFixedSteps[] = {
    {texts::step_flash, "SetFlashFlag!1", "1", 1},
    {texts::step_measure_flag, "SetMeasureFlag!1", "1", 2},
    {texts::step_low_battery, "SetLowBatLimit!4.4", "4.4", kErrorLowBatLimit},
};

// The modem's texts (failure numbers 14 to 22), each sent as its field holds it.
struct ModemTextStep {
  const BilingualText& log;
  std::string_view request;
  int field;
  int error;
};
constexpr ModemTextStep kModemTextSteps[] = {
    {texts::step_modem_pin, "SetModemPIN!", TAB_GSM_PIN, 14},
    {texts::step_modem_apn, "SetModemAPN!", TAB_GSM_APN, 15},
    {texts::step_modem_user, "SetModemUSER!", TAB_GSM_USER, 16},
    {texts::step_modem_password, "SetModemPWD!", TAB_GSM_PASSWORD, 17},
    {texts::step_modem_ftp_server, "SetModemFTPSERV!", TAB_GSM_FTP_SERVER, 18},
    {texts::step_modem_ftp_user, "SetModemFTPUN!", TAB_GSM_FTP_USER, 19},
    {texts::step_modem_ftp_password, "SetModemFTPPW!", TAB_GSM_FTP_PASSWORD, 20},
    {texts::step_modem_ftp_path, "SetModemFTPPUTPATH!", TAB_GSM_FTP_PATH, 21},
    {texts::step_station_id, "SetStationID!", TAB_GSM_STATION_ID, 22},
};

int int_field(int panel, int control) {
  int value = 0;
  GetCtrlVal(panel, control, &value);
  return value;
}

std::string text_field(int panel, int control) {
  std::string value;
  GetCtrlVal(panel, control, &value);
  return value;
}

// Appends the step's closing "ok!" or "Error!" and passes its outcome on.
bool log_outcome(bool ok) {
  log_append(ok ? texts::step_ok : texts::step_error);
  return ok;
}

TimeOfDay read_time_fields(int hoursField, int minutesField, int secondsField) {
  return {int_field(tab_program, hoursField), int_field(tab_program, minutesField),
          int_field(tab_program, secondsField)};
}

// Today's date, then the time of day as the fields hold it.
std::string logger_time_text(const TimeOfDay& time) {
  int month = 0, day = 0, year = 0;
  GetSystemDate(&month, &day, &year);
  char text[80];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", year, month, day, time.hours,
                time.minutes, time.seconds);
  return text;
}

// The logger must be of the kind the table is laid out for: an SDI-12
// logger answers 2, the RS-485 loggers 1, 3 or 4.
bool logger_type_matches(int selectedType) {
  if (request_exchange("GetLoggerType!") < 0) return false;
  bool matches = true;
  if (is_sdi12_type(selectedType)) {
    matches = reply_equals("2");
  } else if (is_rs485_type(selectedType)) {
    matches = reply_equals("1") || reply_equals("3") || reply_equals("4");
  }
  if (!matches) error_popup(texts::wrong_logger_type_title, texts::wrong_logger_type);
  return matches;
}

// A frame carries at most 87 bytes of request. Checked before anything is
// sent, so an over-long text stops the run with the logger untouched rather
// than half-way through, and the popup says what to shorten.
bool requests_fit_the_logger(const std::vector<CommandListEntry>& entries) {
  for (const CommandListEntry& entry : entries) {
    if (entry.request.size() > kMaxRequestText) {
      error_popup(texts::request_too_long_title, texts::table_row_too_long, entry.row,
                  static_cast<int>(entry.request.size()), static_cast<int>(kMaxRequestText));
      return false;
    }
  }
  if (int_field(tab_gsm, TAB_GSM_ENABLE) != 1) return true;
  for (const ModemTextStep& step : kModemTextSteps) {
    if (step.request.size() + text_field(tab_gsm, step.field).size() <= kMaxRequestText) continue;
    std::string caption;
    GetCtrlAttribute(tab_gsm, step.field, ATTR_LABEL_TEXT, &caption);
    error_popup(texts::request_too_long_title, texts::modem_text_too_long, caption.c_str(),
                static_cast<int>(kMaxRequestText - step.request.size()));
    return false;
  }
  return true;
}

// The beep and LED switches (failure number 99): either answer is accepted
// after either request. An answer that is neither means the logger did not
// understand us at all.
bool switch_signal(const BilingualText& log, bool on, std::string_view onRequest,
                   std::string_view offRequest, std::string_view onReply,
                   std::string_view offReply) {
  log_append(log);
  if (!exchange_request(std::string(on ? onRequest : offRequest))) return log_outcome(false);
  if (reply_equals(onReply) || reply_equals(offReply)) return log_outcome(true);
  log_outcome(false);
  error_popup(texts::communication_failed_title, texts::communication_failed);
  return false;
}

int set_modem_flag(int enable) {
  if (enable == 0) {
    log_append(texts::step_modem_off);
  } else {
    log_append(texts::line_feed);
    log_append(texts::step_modem_on_heading);
    log_append(texts::line_feed);
    log_append(texts::step_modem_on);
  }
  std::string digit = std::to_string(enable);
  if (!exchange_request("SetModemFlag!" + digit)) {
    log_outcome(false);
    return enable == 0 ? kErrorModemOffLink : kErrorModemOnLink;
  }
  return log_outcome(reply_contains(digit)) ? 0 : kErrorModemFlagReply;
}

// The modem's texts, then its interval (failure number 23). A text's reply
// must occur inside the request sent, as the logger echoes what it stored; an
// empty reply confirms only an empty text.
int send_modem_settings() {
  for (const ModemTextStep& step : kModemTextSteps) {
    log_append(step.log);
    std::string value = text_field(tab_gsm, step.field);
    std::string request = std::string(step.request) + value;
    bool ok = exchange_request(request) &&
              (reply_text().empty() ? value.empty() : reply_within_request(request));
    if (!log_outcome(ok)) return step.error;
  }
  log_append(texts::step_modem_interval);
  std::string seconds = std::to_string(int_field(tab_gsm, TAB_GSM_INTERVAL) * 60);
  if (!log_outcome(exchange_request("SetModemInterval!" + seconds) && reply_contains(seconds))) {
    return kErrorModemInterval;
  }
  return 0;
}

// The run after its opening: 0 on success, else programming_error_number.
int program_logger() {
  int interval = int_field(tab_program, TAB_PROGRAM_INTERVAL_MIN) * 60 +
                 int_field(tab_program, TAB_PROGRAM_INTERVAL_SEC);
  if (interval < kShortestQuietInterval) {
    error_popup(texts::short_interval_title, texts::short_interval);
  }

  logger_type = int_field(main_panel, MAINPANEL_LOGGER_TYPE);
  int type = logger_type;
  if (!logger_type_matches(type)) return kErrorBeforeSending;
  if (!check_measurement_table()) return kErrorBeforeSending;
  // Read once: the entries checked are the entries sent.
  const std::vector<CommandListEntry> entries = command_list_entries(type);
  if (!requests_fit_the_logger(entries)) return kErrorBeforeSending;

  if (!switch_signal(texts::step_beep, int_field(tab_program, TAB_PROGRAM_BEEP_ON) == 1,
                     "SwitchOnBeep!", "SwitchOffBeep!", "Beep on", "Beep off") ||
      !switch_signal(texts::step_led, int_field(tab_program, TAB_PROGRAM_LED_ON) == 1,
                     "SwitchOnLED!", "SwitchOffLED!", "LED on", "LED off")) {
    return kErrorSignals;
  }
  for (const FixedStep& step : kFixedSteps) {
    log_append(step.log);
    if (!log_outcome(exchange_request(std::string(step.request)) && reply_equals(step.reply))) {
      return step.error;
    }
  }
  if (int error = send_command_list(entries)) return error;

  struct TimeStep {
    const BilingualText& log;
    std::string_view request;
    int hours, minutes, seconds;
    int error;
  };
  const TimeStep timeSteps[] = {
      {texts::step_clock, "SetTime!", TAB_PROGRAM_CLOCK_HH, TAB_PROGRAM_CLOCK_MM,
       TAB_PROGRAM_CLOCK_SS, kErrorClock},
      {texts::step_start_time, "SetStartTime!", TAB_PROGRAM_START_HH, TAB_PROGRAM_START_MM,
       TAB_PROGRAM_START_SS, kErrorStartTime},
  };
  for (const TimeStep& step : timeSteps) {
    log_append(step.log);
    TimeOfDay time = time_fields_of_one_tick(step.hours, step.minutes, step.seconds);
    std::string request = std::string(step.request) + logger_time_text(time);
    if (!log_outcome(exchange_request(request) && reply_within_request(request))) return step.error;
  }

  log_append(texts::step_interval);
  std::string request = "SetMeasureInterval!" + std::to_string(interval);
  if (!log_outcome(exchange_request(request) && reply_within_request(request))) {
    return kErrorInterval;
  }

  int modem = int_field(tab_gsm, TAB_GSM_ENABLE);
  if (modem != 0 && modem != 1) return 0;
  if (int error = set_modem_flag(modem)) return error;
  return modem == 1 ? send_modem_settings() : 0;
}

}  // namespace

void open_operation_log(const BilingualText& heading, const BilingualText& busy) {
  DisplayPanel(textbox_panel);
  log_reset(heading);
  status_busy(busy);
  ProcessDrawEvents();
}

bool exchange_request(std::string request) {
  command_buffer = std::move(request);
  return request_exchange(command_buffer) >= 0;
}

bool reply_equals(std::string_view expected) { return reply_text() == expected; }

bool reply_contains(std::string_view expected) {
  return FindPattern(reply_text(), 0, -1, expected, 1, 0) >= 0;
}

bool reply_within_request(std::string_view request) {
  std::string_view reply = reply_text();
  return !reply.empty() && FindPattern(request, 0, -1, reply, 1, 0) >= 0;
}

// The clock tick writes its three fields under one hold of the model (see
// uhrzeit_callback); read under the same hold, they are one tick's, never a
// mix of two (10:59:59 becoming 11:59:59 across the hour).
TimeOfDay time_fields_of_one_tick(int hoursField, int minutesField, int secondsField) {
  return platform::ui::WithModel([&](platform::ui::Model&) {
    return read_time_fields(hoursField, minutesField, secondsField);
  });
}

CTRL_CALLBACK(program_configuration_into_logger) {
  if (event != EVENT_COMMIT) return 0;
  auto line = port_check();
  if (!line) return 0;

  open_operation_log(texts::programming_started, texts::busy_programming);

  int error = program_logger();
  if (error == 0) {
    log_append(texts::programming_succeeded);
    status_ok();
    ProcessDrawEvents();
    return 0;
  }
  log_append(texts::programming_failed);
  status_error();
  ProcessDrawEvents();
  if (error != kErrorBeforeSending) {
    error_popup(texts::programming_error_title, texts::programming_error, error);
  }
  return 0;
}
