/*
 * Registers the logger's programming requests on one simulator as test-level handlers, so they
 * answer ahead of every area, after storing default settings. Each handler reads and writes the
 * simulator's stored values. Add wraps each handler so that a stored "reply:NAME!" value replaces
 * its reply after the handler has had its effect. The command list lives in two values: entries
 * written one at a time collect in command_list_pending, and a save copies them to command_list.
 */
#include "tests/sim/sim_programming.h"

#include <string>
#include <string_view>
#include <vector>

#include "tests/sim/logger_sim.h"

namespace sim {

const char* const kProgrammingKeys =
    "  --set KEY=VALUE       programming: beep, led (on|off), flash_flag,\n"
    "                        measure_flag, low_bat_limit, time, start_time\n"
    "                        (YYYYMMDDhhmmss), measure_interval (seconds), modem_flag,\n"
    "                        modem_pin, modem_apn, modem_user, modem_pwd, modem_ftpserv,\n"
    "                        modem_ftpun, modem_ftppw, modem_ftpputpath, station_id,\n"
    "                        modem_interval (seconds), modem_text_max (bytes of a modem\n"
    "                        text that are kept; empty: all), command_list (the stored\n"
    "                        list from entry 1, one entry a line, e.g.\n"
    "                        \"GetTimestamp!\\n1,0A,00012F,GetWaterContent!\"),\n"
    "                        reply:REQUEST! (that reply in place of the logger's own)\n";

namespace {

using Reply = std::optional<std::string>;

// Splits on newlines and keeps empty entries: "a\nb" gives two lines, "a\n" gives "a" and an empty
// line, and an empty text gives none.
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

// Puts the lines back together with one newline between each pair, the reverse of Lines.
std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

// Every request may be told to answer otherwise ("reply:SetModemFlag!"); the
// logger still stores what it was sent.
void Add(LoggerSim& logger, const std::string& name, Handler handler) {
  // The wrapped handler runs first, so its value is stored even when its reply is replaced. An
  // empty override counts as none.
  logger.SetHandler(name, [name, handler](LoggerSim& s, std::string_view args) -> Reply {
    Reply reply = handler(s, args);
    std::string other = s.Get("reply:" + name);
    if (!other.empty()) return other;
    return reply;
  });
}

// A setting the logger stores and confirms by echoing it.
Handler Store(const char* key) {
  return [key](LoggerSim& s, std::string_view args) -> Reply {
    s.Set(key, std::string(args));
    return std::string(args);
  };
}

// Answers with the stored value, or an empty text for a key never set.
Handler Value(const char* key) {
  return [key](LoggerSim& s, std::string_view) -> Reply { return s.Get(key); };
}

// Ignores the request's arguments and always answers with the same reply.
Handler Switch(const char* key, const char* state, std::string reply) {
  return [key, state, reply](LoggerSim& s, std::string_view) -> Reply {
    s.Set(key, state);
    return reply;
  };
}

// A modem text is kept up to the logger's own limit, and echoed as kept.
Handler StoreModemText(const char* key) {
  return [key](LoggerSim& s, std::string_view args) -> Reply {
    std::string text(args);
    std::string max = s.Get("modem_text_max");
    // With modem_text_max "8", "abcdefghij" is stored and echoed as "abcdefgh". An empty limit
    // keeps the whole text.
    if (!max.empty()) text = text.substr(0, std::stoul(max));
    s.Set(key, text);
    return text;
  };
}

// "SetCommandList!n,entry" writes entry n; "SetCommandList!k" saves entries 1
// to k-1 as the logger's list. Until the save the stored list stays as it was.
Reply SetCommandList(LoggerSim& s, std::string_view args) {
  std::size_t comma = args.find(',');
  std::string numberText(args.substr(0, comma));
  // The number must be only digits; anything else, including an empty text, reads as 0.
  int number = numberText.empty() || numberText.find_first_not_of("0123456789") != std::string::npos
                   ? 0
                   : std::stoi(numberText);
  std::vector<std::string> pending = Lines(s.Get("command_list_pending"));
  // With two entries pending, "3,GetX!" grows the list to three and sets the third, and any
  // entries skipped over stay empty. Entry 0 or a non-number before the comma answers Error.
  if (comma != std::string_view::npos) {
    if (number < 1) return std::string("Error");
    if (pending.size() < static_cast<std::size_t>(number)) pending.resize(number);
    pending[number - 1] = std::string(args.substr(comma + 1));
    s.Set("command_list_pending", Join(pending));
  } else if (number >= 1) {
    pending.resize(number - 1);
    s.Set("command_list", Join(pending));
    s.Set("command_list_pending", "");
  }
  // Every case but Error echoes the arguments as received.
  return std::string(args);
}

// Entries are numbered from 1. A non-number, or a number outside the list, answers with an empty
// text rather than no reply.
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
// Each entry yields a Set request that stores a modem text and a Get request that reads it, e.g.
// SetModemPIN! and GetModemPIN! on modem_pin.
constexpr ModemText kModemTexts[] = {
    {"ModemPIN!", "modem_pin"},         {"ModemAPN!", "modem_apn"},
    {"ModemUSER!", "modem_user"},       {"ModemPWD!", "modem_pwd"},
    {"ModemFTPSERV!", "modem_ftpserv"}, {"ModemFTPUN!", "modem_ftpun"},
    {"ModemFTPPW!", "modem_ftppw"},     {"ModemFTPPUTPATH!", "modem_ftpputpath"},
    {"StationID!", "station_id"},
};

}  // namespace

void AddProgrammingRequests(LoggerSim& logger) {
  const std::pair<const char*, const char*> defaults[] = {
      {"beep", "on"},          {"led", "on"},         {"flash_flag", "1"},
      {"measure_flag", "1"},   {"low_bat_limit", "4.4"}, {"measure_interval", "600"},
      {"modem_flag", "0"},     {"modem_interval", "3600"}, {"command_list", "GetTimestamp!"},
  };
  // These are set after construction, so they replace any initial value the areas gave the same
  // keys. Keys without a default, such as time, read empty until they are set.
  for (const auto& [key, value] : defaults) logger.Set(key, value);

  Add(logger, "SwitchOnBeep!", Switch("beep", "on", "Beep on"));
  Add(logger, "SwitchOffBeep!", Switch("beep", "off", "Beep off"));
  Add(logger, "SwitchOnLED!", Switch("led", "on", "LED on"));
  Add(logger, "SwitchOffLED!", Switch("led", "off", "LED off"));
  Add(logger, "SetFlashFlag!", Store("flash_flag"));
  Add(logger, "SetMeasureFlag!", Store("measure_flag"));
  Add(logger, "SetLowBatLimit!", Store("low_bat_limit"));
  Add(logger, "SetTime!", Store("time"));
  Add(logger, "SetStartTime!", Store("start_time"));
  Add(logger, "SetMeasureInterval!", Store("measure_interval"));
  Add(logger, "GetMeasureInterval!", Value("measure_interval"));
  Add(logger, "SetModemFlag!", Store("modem_flag"));
  Add(logger, "SetModemInterval!", Store("modem_interval"));
  Add(logger, "GetModemInterval!", Value("modem_interval"));
  for (const ModemText& text : kModemTexts) {
    Add(logger, std::string("Set") + text.name, StoreModemText(text.key));
    Add(logger, std::string("Get") + text.name, Value(text.key));
  }
  Add(logger, "SetCommandList!", SetCommandList);
  Add(logger, "GetCommandList!", GetCommandList);
}

}  // namespace sim
