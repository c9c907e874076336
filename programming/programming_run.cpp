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

// Steps 3 to 5: fixed requests whose whole reply must be one text.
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

// Steps 13 to 21: the modem's texts, each sent as its field holds it.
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

int IntField(int panel, int control) {
  int value = 0;
  GetCtrlVal(panel, control, &value);
  return value;
}

std::string TextField(int panel, int control) {
  std::string value;
  GetCtrlVal(panel, control, &value);
  return value;
}

// Appends the step's closing "ok!" or "Error!" and passes its outcome on.
bool LogOutcome(bool ok) {
  log_append(ok ? texts::step_ok : texts::step_error);
  return ok;
}

TimeOfDay ReadTimeFields(int hoursField, int minutesField, int secondsField) {
  return {IntField(tab_program, hoursField), IntField(tab_program, minutesField),
          IntField(tab_program, secondsField)};
}

// logger_time_text: today's date, then the time of day as the fields hold it.
std::string LoggerTimeText(const TimeOfDay& time) {
  int month = 0, day = 0, year = 0;
  GetSystemDate(&month, &day, &year);
  char text[80];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", year, month, day, time.hours,
                time.minutes, time.seconds);
  return text;
}

// The logger must be of the kind the table is laid out for: an SDI-12
// logger answers 2, the RS-485 loggers 1, 3 or 4.
bool LoggerTypeMatches(int selectedType) {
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
bool RequestsFitTheLogger(const std::vector<CommandListEntry>& entries) {
  for (const CommandListEntry& entry : entries) {
    if (entry.request.size() > kMaxRequestText) {
      error_popup(texts::request_too_long_title, texts::table_row_too_long, entry.row,
                  static_cast<int>(entry.request.size()), static_cast<int>(kMaxRequestText));
      return false;
    }
  }
  if (IntField(tab_gsm, TAB_GSM_ENABLE) != 1) return true;
  for (const ModemTextStep& step : kModemTextSteps) {
    if (step.request.size() + TextField(tab_gsm, step.field).size() <= kMaxRequestText) continue;
    std::string caption;
    GetCtrlAttribute(tab_gsm, step.field, ATTR_LABEL_TEXT, &caption);
    error_popup(texts::request_too_long_title, texts::modem_text_too_long, caption.c_str(),
                static_cast<int>(kMaxRequestText - step.request.size()));
    return false;
  }
  return true;
}

// Steps 1 and 2: either answer is accepted after either request. An answer
// that is neither means the logger did not understand us at all.
bool SwitchSignal(const BilingualText& log, bool on, std::string_view onRequest,
                  std::string_view offRequest, std::string_view onReply,
                  std::string_view offReply) {
  log_append(log);
  if (!exchange_request(std::string(on ? onRequest : offRequest))) return LogOutcome(false);
  if (reply_equals(onReply) || reply_equals(offReply)) return LogOutcome(true);
  LogOutcome(false);
  error_popup(texts::communication_failed_title, texts::communication_failed);
  return false;
}

int SetModemFlag(int enable) {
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
    LogOutcome(false);
    return enable == 0 ? kErrorModemOffLink : kErrorModemOnLink;
  }
  return LogOutcome(reply_contains(digit)) ? 0 : kErrorModemFlagReply;
}

// Steps 13 to 22. A text step's reply must occur inside the request sent, as
// the logger echoes what it stored; an empty reply confirms only an empty text.
int SendModemSettings() {
  for (const ModemTextStep& step : kModemTextSteps) {
    log_append(step.log);
    std::string value = TextField(tab_gsm, step.field);
    std::string request = std::string(step.request) + value;
    bool ok = exchange_request(request) &&
              (reply_text().empty() ? value.empty() : reply_within_request(request));
    if (!LogOutcome(ok)) return step.error;
  }
  log_append(texts::step_modem_interval);
  std::string seconds = std::to_string(IntField(tab_gsm, TAB_GSM_INTERVAL) * 60);
  if (!LogOutcome(exchange_request("SetModemInterval!" + seconds) && reply_contains(seconds))) {
    return kErrorModemInterval;
  }
  return 0;
}

// The run after its opening: 0 on success, else programming_error_number.
int ProgramLogger() {
  int interval = IntField(tab_program, TAB_PROGRAM_INTERVAL_MIN) * 60 +
                 IntField(tab_program, TAB_PROGRAM_INTERVAL_SEC);
  if (interval < kShortestQuietInterval) {
    error_popup(texts::short_interval_title, texts::short_interval);
  }

  logger_type = IntField(main_panel, MAINPANEL_LOGGER_TYPE);
  int type = logger_type;
  if (!LoggerTypeMatches(type)) return kErrorBeforeSending;
  if (!check_measurement_table()) return kErrorBeforeSending;
  // Read once: the entries checked are the entries sent.
  const std::vector<CommandListEntry> entries = command_list_entries(type);
  if (!RequestsFitTheLogger(entries)) return kErrorBeforeSending;

  if (!SwitchSignal(texts::step_beep, IntField(tab_program, TAB_PROGRAM_BEEP_ON) == 1,
                    "SwitchOnBeep!", "SwitchOffBeep!", "Beep on", "Beep off") ||
      !SwitchSignal(texts::step_led, IntField(tab_program, TAB_PROGRAM_LED_ON) == 1,
                    "SwitchOnLED!", "SwitchOffLED!", "LED on", "LED off")) {
    return kErrorSignals;
  }
  for (const FixedStep& step : kFixedSteps) {
    log_append(step.log);
    if (!LogOutcome(exchange_request(std::string(step.request)) && reply_equals(step.reply))) {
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
    std::string request = std::string(step.request) +
                          LoggerTimeText(time_fields_of_one_tick(step.hours, step.minutes, step.seconds));
    if (!LogOutcome(exchange_request(request) && reply_within_request(request))) return step.error;
  }

  log_append(texts::step_interval);
  std::string request = "SetMeasureInterval!" + std::to_string(interval);
  if (!LogOutcome(exchange_request(request) && reply_within_request(request))) return kErrorInterval;

  int modem = IntField(tab_gsm, TAB_GSM_ENABLE);
  if (modem != 0 && modem != 1) return 0;
  if (int error = SetModemFlag(modem)) return error;
  return modem == 1 ? SendModemSettings() : 0;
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
    return ReadTimeFields(hoursField, minutesField, secondsField);
  });
}

CTRL_CALLBACK(program_configuration_into_logger) {
  if (event != EVENT_COMMIT) return 0;
  auto line = port_check();
  if (!line) return 0;

  open_operation_log(texts::programming_started, texts::busy_programming);

  int error = ProgramLogger();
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
