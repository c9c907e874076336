// The simulator's text forms: fault texts, the words of a scenario line, and
// transcript lines.
#include <cstdio>
#include <exception>

#include "tests/sim/logger_sim.h"

namespace sim {

namespace {

// Value of a hexadecimal digit in either case; -1 tells callers the character is no digit.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two digits make one byte, high digit first: "0A0B" gives bytes 10 and 11. An odd length or any
// non-digit gives nullopt; empty input gives an empty string.
std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

// The backslash is escaped as well, so ParseFrameLine never reads a literal backslash followed by
// "x" and two digits as an escape. Other bytes outside printable ASCII become "\x" with two
// uppercase digits.
std::string Escape(std::string_view text) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(ch);
    } else {
      out += "\\x";
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    }
  }
  return out;
}

}  // namespace

// Fields are taken off from the right: the count after the last "*", then the occurrence after the
// last "#", then the request after the first "@", leaving "kind" or "kind:arg". "cut:14@GetIDN!*2"
// ends as count 2, request "GetIDN!", kind "cut", argument "14".
std::optional<Fault> ParseFault(std::string_view fault_text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<Fault> {
    if (error) *error = "fault \"" + std::string(fault_text) + "\": " + why;
    return std::nullopt;
  };
  Fault f;
  // A positive number of at most a few digits, or nothing.
  auto number = [](std::string_view text) -> std::optional<int> {
    // At most nine digits keeps stoi within int; signs fail the digit check, so "-1" is rejected,
    // and zero is rejected below.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != text.npos) {
      return std::nullopt;
    }
    int n = std::stoi(std::string(text));
    return n > 0 ? std::optional<int>(n) : std::nullopt;
  };
  std::size_t star = fault_text.rfind('*');
  if (star != std::string_view::npos) {
    auto n = number(fault_text.substr(star + 1));
    if (!n) return fail("count must be a number above 0");
    f.count = *n;
    fault_text = fault_text.substr(0, star);
  }
  std::size_t hash = fault_text.rfind('#');
  if (hash != std::string_view::npos) {
    auto n = number(fault_text.substr(hash + 1));
    if (!n) return fail("occurrence must be a number above 0");
    f.first = *n;
    // An occurrence without a count means that occurrence alone; with "*" the count already read
    // stands.
    if (star == std::string_view::npos) f.count = 1;
    fault_text = fault_text.substr(0, hash);
  }
  std::size_t at = fault_text.find('@');
  if (at != std::string_view::npos) {
    f.request = std::string(fault_text.substr(at + 1));
    // An empty request fails here too, so "silence@" is rejected.
    if (f.request.empty() || f.request.back() != '!') return fail("request must end in !");
    fault_text = fault_text.substr(0, at);
  }
  std::string_view kind = fault_text, arg;
  // Silence, wrong-crc and hangup take no argument, cut and delay need one, and noise takes an
  // optional hexadecimal one.
  std::size_t colon = fault_text.find(':');
  if (colon != std::string_view::npos) {
    kind = fault_text.substr(0, colon);
    arg = fault_text.substr(colon + 1);
  }
  try {
    if (kind == "silence" && arg.empty()) {
      f.kind = FaultKind::Silence;
    } else if (kind == "wrong-crc" && arg.empty()) {
      f.kind = FaultKind::WrongCrc;
    } else if (kind == "hangup" && arg.empty()) {
      f.kind = FaultKind::HangUp;
    } else if (kind == "cut" && !arg.empty()) {
      f.kind = FaultKind::CutAfter;
      f.bytes = std::stoul(std::string(arg));
    } else if (kind == "delay" && !arg.empty()) {
      f.kind = FaultKind::Delay;
      f.seconds = std::stod(std::string(arg));
    } else if (kind == "noise") {
      f.kind = FaultKind::NoiseBeforeSync;
      if (!arg.empty()) {
        auto bytes = FromHex(arg);
        if (!bytes) return fail("noise must be hexadecimal bytes");
        f.noise = *bytes;
      }
    } else {
      return fail("unknown kind or missing argument");
    }
  } catch (const std::exception&) {
    return fail("bad number");
  }
  return f;
}

// Words split at space, tab and CR. In quotes, \n, \t and \xHH are decoded and a backslash before
// any other character keeps that character; an unterminated quote sets error, if given, but the
// word is still returned.
std::vector<std::string> SplitWords(std::string_view line, std::string* error) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    std::string word;
    if (line[i] != '"') {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
        word.push_back(line[i++]);
      }
      words.push_back(word);
      continue;
    }
    ++i;
    bool closed = false;
    while (i < line.size()) {
      char c = line[i++];
      if (c == '"') {
        closed = true;
        break;
      }
      // A backslash at the end of the line is kept as it is.
      if (c != '\\' || i >= line.size()) {
        word.push_back(c);
        continue;
      }
      char e = line[i++];
      if (e == 'n') word.push_back('\n');
      else if (e == 't') word.push_back('\t');
      else if (e == 'x' && i + 2 <= line.size() && HexDigit(line[i]) >= 0 &&
               HexDigit(line[i + 1]) >= 0) {
        word.push_back(static_cast<char>(HexDigit(line[i]) * 16 + HexDigit(line[i + 1])));
        i += 2;
      } else {
        word.push_back(e);
      }
    }
    if (!closed && error) *error = "unterminated quote";
    words.push_back(word);
  }
  return words;
}

std::string FormatFrame(const Frame& f) {
  char head[64];
  // A wrong baud rate is reported before the CRC status, so such a frame never shows "ok" or
  // "bad".
  const char* status = !f.baud_ok ? "wrong-baud" : f.crc_ok ? "ok" : "bad";
  // Example: 1.5 s at 230400 baud with a failed CRC gives "1.500 230400 bad " before the text.
  std::snprintf(head, sizeof head, "%.3f %ld %s ", f.seconds, f.baud, status);
  return head + Escape(f.text);
}

std::optional<Frame> ParseFrameLine(std::string_view line) {
  Frame f;
  std::string s(line);
  char status[16] = {};
  int used = 0;
  // %n does not count towards sscanf's result, so three fields are enough; used then marks where
  // the text starts, after the whitespace that follows the status.
  if (std::sscanf(s.c_str(), "%lf %ld %15s %n", &f.seconds, &f.baud, status, &used) < 3) {
    return std::nullopt;
  }
  // Any status but "ok" reads as a failed CRC; only "wrong-baud" clears baud_ok.
  f.crc_ok = std::string(status) == "ok";
  f.baud_ok = std::string(status) != "wrong-baud";
  for (std::size_t i = static_cast<std::size_t>(used); i < s.size(); ++i) {
    // The bounds check keeps both digits inside the line; a backslash not starting a full escape
    // is copied as it is.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x') {
      int hi = HexDigit(s[i + 2]), lo = HexDigit(s[i + 3]);
      if (hi >= 0 && lo >= 0) {
        f.text.push_back(static_cast<char>(hi * 16 + lo));
        i += 3;
        continue;
      }
    }
    f.text.push_back(s[i]);
  }
  return f;
}

}  // namespace sim
