// The logger's programming requests: signals, flags, clock, start time,
// intervals, the GSM modem's settings and the command list, each with the
// logger's stored value behind it. Any of them can be told to answer
// otherwise (--set reply:REQUEST!=TEXT); the logger still stores what it
// was sent.
#include <string>
#include <string_view>
#include <vector>

#include "tests/sim/sim_area.h"

namespace sim {

namespace {

using Reply = std::optional<std::string>;

// Splits on '\n' with no trimming: an empty text gives no lines, "a\n" gives "a" and an empty
// line, and text with no '\n' is one line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

// Puts '\n' between lines and none after the last, so Lines reads back what Join wrote unless the
// only line is empty.
std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

// Every request may be told to answer otherwise ("reply:SetModemFlag!"); the
// logger still stores what it was sent.
std::pair<std::string, Handler> Answer(const std::string& name, Handler handler) {
  // The wrapped handler always runs first, so the setting is stored even when a set reply:NAME
  // value replaces its reply, std::nullopt included.
  return {name, [name, handler](LoggerSim& s, std::string_view args) -> Reply {
            Reply reply = handler(s, args);
            std::string other = s.Get("reply:" + name);
            if (!other.empty()) return other;
            return reply;
          }};
}

// A setting the logger stores and confirms by echoing it.
Handler Store(const char* key) {
  // E.g. "SetMeasureInterval!900" stores "900" under measure_interval and answers "900".
  return [key](LoggerSim& s, std::string_view args) -> Reply {
    s.Set(key, std::string(args));
    return std::string(args);
  };
}

// Stores a fixed state and answers a fixed text; the arguments are ignored.
Handler Switch(const char* key, const char* state, std::string reply) {
  return [key, state, reply](LoggerSim& s, std::string_view) -> Reply {
    s.Set(key, state);
    return reply;
  };
}

// A modem text is kept up to the logger's own limit, and echoed as kept.
Handler StoreModemText(const char* key) {
  // With modem_text_max at 4, "ABCDEFG" is stored and echoed as "ABCD".
  return [key](LoggerSim& s, std::string_view args) -> Reply {
    std::string text(args);
    std::string max = s.Get("modem_text_max");
    if (!max.empty()) text = text.substr(0, std::stoul(max));
    s.Set(key, text);
    return text;
  };
}

// "SetCommandList!n,entry" writes entry n; "SetCommandList!k" saves entries 1
// to k-1 as the logger's list. Until the save the stored list stays as it was.
Reply SetCommandList(LoggerSim& s, std::string_view args) {
  // If the part before the comma is empty or holds anything but digits, the number is 0.
  std::size_t comma = args.find(',');
  std::string numberText(args.substr(0, comma));
  int number = numberText.empty() || numberText.find_first_not_of("0123456789") != std::string::npos
                   ? 0
                   : std::stoi(numberText);
  std::vector<std::string> pending = Lines(s.Get("command_list_pending"));
  if (comma != std::string_view::npos) {
    // An entry write needs a number from 1 up; "0,X" or "x,X" answer "Error" and store nothing.
    if (number < 1) return std::string("Error");
    // Writing entry 3 into an empty pending list grows it to three entries, leaving 1 and 2 empty.
    if (pending.size() < static_cast<std::size_t>(number)) pending.resize(number);
    pending[number - 1] = std::string(args.substr(comma + 1));
    s.Set("command_list_pending", Join(pending));
  } else if (number >= 1) {
    pending.resize(number - 1);
    s.Set("command_list", Join(pending));
    s.Set("command_list_pending", "");
  }
  // Every request that gets this far echoes its arguments unchanged.
  return std::string(args);
}

// Entries count from 1; entry 0, one past the end or a non-digit argument gives an empty reply.
Reply GetCommandList(LoggerSim& s, std::string_view args) {
  std::vector<std::string> list = Lines(s.Get("command_list"));
  std::string numberText(args);
  if (numberText.empty() || numberText.find_first_not_of("0123456789") != std::string::npos) {
    return std::string();
  }
  std::size_t number = std::stoul(numberText);
  return number >= 1 && number <= list.size() ? list[number - 1] : std::string();
}

struct ModemText {
  const char* name;  // the request without "Set" or "Get"
  const char* key;
};
// Each name gives a Set and a Get request below, both on the same key.
constexpr ModemText kModemTexts[] = {
    {"ModemPIN!", "modem_pin"},         {"ModemAPN!", "modem_apn"},
    {"ModemUSER!", "modem_user"},       {"ModemPWD!", "modem_pwd"},
    {"ModemFTPSERV!", "modem_ftpserv"}, {"ModemFTPUN!", "modem_ftpun"},
    {"ModemFTPPW!", "modem_ftppw"},     {"ModemFTPPUTPATH!", "modem_ftpputpath"},
    {"StationID!", "station_id"},
};

}  // namespace

}  // namespace sim

SIM_AREA(area_programming) {
  using sim::Answer;
  using sim::Stored;
  // Every request is wrapped by Answer, so reply:REQUEST! can replace any of these replies.
  std::vector<std::pair<std::string, sim::Handler>> handlers = {
      Answer("SwitchOnBeep!", sim::Switch("beep", "on", "Beep on")),
      Answer("SwitchOffBeep!", sim::Switch("beep", "off", "Beep off")),
      Answer("SwitchOnLED!", sim::Switch("led", "on", "LED on")),
      Answer("SwitchOffLED!", sim::Switch("led", "off", "LED off")),
      Answer("SetFlashFlag!", sim::Store("flash_flag")),
      Answer("SetMeasureFlag!", sim::Store("measure_flag")),
      Answer("SetLowBatLimit!", sim::Store("low_bat_limit")),
      Answer("SetTime!", sim::Store("time")),
      Answer("SetStartTime!", sim::Store("start_time")),
      Answer("SetMeasureInterval!", sim::Store("measure_interval")),
      Answer("GetMeasureInterval!", Stored("measure_interval")),
      Answer("SetModemFlag!", sim::Store("modem_flag")),
      Answer("SetModemInterval!", sim::Store("modem_interval")),
      Answer("GetModemInterval!", Stored("modem_interval")),
      Answer("SetCommandList!", sim::SetCommandList),
      Answer("GetCommandList!", sim::GetCommandList),
  };
  // Defaults for the keys the handlers store; the modem keys are added by the loop below.
  std::vector<sim::AreaValue> values = {
      {"beep", "on", "the acoustic signals: on or off"},
      {"led", "on", "the status LEDs: on or off"},
      {"flash_flag", "1", "the stored flash flag"},
      {"measure_flag", "1", "the stored measure flag"},
      {"low_bat_limit", "4.4", "the stored low-battery limit"},
      {"time", "", "the logger's clock as last set (YYYYMMDDhhmmss)"},
      {"start_time", "", "the time of the first measurement (YYYYMMDDhhmmss)"},
      {"measure_interval", "600", "the measurement interval in seconds"},
      {"modem_flag", "0", "the GSM modem's switch"},
      {"modem_interval", "3600", "the modem interval in seconds"},
      {"modem_text_max", "", "bytes of a modem text that are kept; empty: all"},
      {"command_list", "GetTimestamp!",
       "the stored command list from entry 1, one entry a line, e.g. "
       "\"GetTimestamp!\\n1,0A,00012F,GetWaterContent!\""},
      {"command_list_pending", "", "entries written since the last save of the list"},
      {"reply:", "",
       "reply:REQUEST!=TEXT answers a programming request with TEXT in place of the "
       "logger's own",
       true},
  };
  // E.g. "ModemAPN!" gives SetModemAPN!, which keeps text up to modem_text_max, and GetModemAPN!,
  // both on modem_apn with an empty default.
  for (const sim::ModemText& text : sim::kModemTexts) {
    handlers.push_back(Answer(std::string("Set") + text.name, sim::StoreModemText(text.key)));
    handlers.push_back(Answer(std::string("Get") + text.name, Stored(text.key)));
    values.push_back({text.key, "", std::string("the stored ") + text.name});
  }
  areas.Add({"programming", std::move(values), std::move(handlers)});
}
