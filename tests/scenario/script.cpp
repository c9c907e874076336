/*
 * Reads a scenario file into steps and turns the words of a step into numbers, seconds, spans and
 * colours. ReadScenario loads the whole file as bytes and hands it to ParseScenario. ParseScenario
 * converts each line from UTF-8 to Windows-1252, splits it with the simulator's word splitter, and
 * then starts a step, extends the open one or skips the line. The word readers throw Failure on
 * any word they reject, and Whole is the integer reader that Number and the colour readers share.
 * ColourText, Show and FirstDifference only format values for failure messages.
 */
#include "tests/scenario/script.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "platform/encoding.h"
#include "tests/sim/logger_sim.h"

namespace scenario {
namespace {

// Pairs a colour name that a scenario may write with its 0xRRGGBB value.
struct NamedColour {
  const char* name;
  int value;
};
// Colour and IsColour accept these names, ColourText labels a matching value with one, and
// ColourNames lists them.
constexpr NamedColour kColours[] = {
    {"white", 0xFFFFFF}, {"lightgrey", 0xE0E0E0}, {"grey", 0x808080},
    {"red", 0xFF0000},   {"green", 0x00FF00},     {"yellow", 0xFFFF00},
};

std::optional<long> Whole(const std::string& word) {
  // Decimal unless marked: a typed "08" means eight, not a bad octal number.
  bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
  try {
    std::size_t used = 0;
    // std::stol accepts an optional 0x prefix in base 16, and it skips leading blanks and takes a
    // sign; out-of-range values throw and are caught below.
    long v = std::stol(word, &used, hex ? 16 : 10);
    // Requiring every character to be used rejects trailing text, so "12ab" gives no value.
    if (used == word.size()) return v;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

}  // namespace

bool ParseScenario(std::string_view utf8, const std::string& name, std::vector<Step>* steps,
                   std::string* error) {
  // Counts every physical line, skipped ones included, so the line numbers in errors and in
  // Step::line match the file.
  int number = 0;
  // The step that a continuation line extends: none at the start and after
  // a simulator line, which is the simulator's and holds no step.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // The open step is held as an index rather than a pointer because push_back may reallocate the
  // vector.
  std::size_t open = kNone;
  std::istringstream in{std::string(utf8)};
  std::string line;
  while (std::getline(in, line)) {
    ++number;
    auto fail = [&](const std::string& why) {
      *error = name + ":" + std::to_string(number) + ": " + why;
      return false;
    };
    auto cp1252 = platform::text::Utf8ToCp1252(line);
    if (!cp1252) return fail("text outside Windows-1252");
    std::string splitError;
    Words words = sim::SplitWords(*cp1252, &splitError);
    if (!splitError.empty()) return fail(splitError);
    // Blank lines and comments leave open unchanged, so an indented line after a comment still
    // extends the step above it.
    if (words.empty() || words[0][0] == '#') continue;
    // Indentation is read from the raw line; it cannot be empty here because it produced words.
    bool continues = line[0] == ' ' || line[0] == '\t';
    if (continues) {
      // An indented line at the start of the file or after a simulator line is an error.
      if (open == kNone) return fail("an indented line continues no step");
      Words& target = (*steps)[open].words;
      target.insert(target.end(), words.begin(), words.end());
    } else if (words[0] == "simulator") {
      open = kNone;
    } else {
      // A step's line is the line it starts on, even when it continues on later lines.
      steps->push_back({number, std::move(words)});
      open = steps->size() - 1;
    }
  }
  // Steps are appended to what *steps already holds; it is not cleared first.
  return true;
}

bool ReadScenario(const std::string& file, std::vector<Step>* steps, std::string* error) {
  // Binary mode passes the bytes through with no newline translation.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *error = "cannot read " + file;
    return false;
  }
  std::string text{std::istreambuf_iterator<char>(in), {}};
  return ParseScenario(text, file, steps, error);
}

int Number(const std::string& word) {
  auto v = Whole(word);
  // The range check is needed because long may be wider than 32 bits.
  if (!v || *v < INT32_MIN || *v > INT32_MAX) throw Failure{"not a number: " + word};
  return static_cast<int>(*v);
}

double Seconds(const std::string& word) {
  try {
    std::size_t used = 0;
    double s = std::stod(word, &used);
    // Rejects negatives, NaN (every comparison is false) and anything from 3600 up: "0.5" and
    // "1e3" pass, "3600" throws.
    if (used == word.size() && s >= 0 && s < 3600) return s;
  } catch (const std::exception&) {
  }
  throw Failure{"not a time in seconds: " + word};
}

Span ParseSpan(const std::string& word) {
  // "4..200" gives 4 to 200 and "4" gives 4 to 4; "..5" fails in Number on the empty first half,
  // and "5..3" fails the order check.
  std::size_t dots = word.find("..");
  Span s;
  if (dots == std::string::npos) {
    s.first = s.last = Number(word);
  } else {
    s.first = Number(word.substr(0, dots));
    s.last = Number(word.substr(dots + 2));
  }
  if (s.first < 1 || s.last < s.first) throw Failure{"not a column or row span: " + word};
  return s;
}

bool IsColour(const std::string& word) {
  for (const auto& c : kColours) {
    if (word == c.name) return true;
  }
  // Only the lowercase "0x" prefix counts, and only the form is checked here; Colour also checks
  // the range.
  return word.rfind("0x", 0) == 0 && Whole(word).has_value();
}

int Colour(const std::string& word) {
  for (const auto& c : kColours) {
    if (word == c.name) return c.value;
  }
  auto v = word.rfind("0x", 0) == 0 ? Whole(word) : std::nullopt;
  if (!v || *v < 0 || *v > 0xFFFFFF) {
    throw Failure{"not a colour: " + word + " (" + ColourNames() + " or 0xRRGGBB)"};
  }
  return static_cast<int>(*v);
}

std::string ColourText(int colour) {
  char buf[16];
  // 0xE0E0E0 becomes "0xE0E0E0 (lightgrey)", while 0x123456 stays "0x123456".
  std::snprintf(buf, sizeof buf, "0x%06X", static_cast<unsigned>(colour));
  std::string out = buf;
  for (const auto& c : kColours) {
    if (c.value == colour) return out + " (" + c.name + ")";
  }
  return out;
}

std::string ColourNames() {
  std::string out;
  for (const auto& c : kColours) {
    char buf[48];
    // Gives, for example, "white 0xFFFFFF, lightgrey 0xE0E0E0, grey 0x808080, ...".
    std::snprintf(buf, sizeof buf, "%s%s 0x%06X", out.empty() ? "" : ", ", c.name, c.value);
    out += buf;
  }
  return out;
}

std::string Show(std::string_view cp1252) {
  std::string out = "\"";
  // Converting to UTF-8 first turns bytes from 0x80 up into multi-byte characters that pass
  // unchanged; only bytes below 0x20 are escaped.
  for (char c : platform::text::Cp1252ToUtf8(cp1252)) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '"': out += "\\\""; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(c));
          out += buf;
        } else {
          out.push_back(c);
        }
    }
  }
  return out + "\"";
}

std::string FirstDifference(std::string_view got, std::string_view want) {
  // The four-iterator form stops at the shorter text, so when one text is a prefix of the other,
  // at is the shorter length.
  auto mismatch = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
  std::size_t at = static_cast<std::size_t>(mismatch.first - got.begin());
  std::size_t lineStart = 0;
  int line = 1;
  // Lines are counted in got only, because every byte before at is the same in both texts.
  for (std::size_t i = 0; i < at; ++i) {
    if (got[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  // The whole line on each side, its line end included, so a missing CR shows.
  auto lineOf = [&](std::string_view text) {
    std::string_view rest = text.substr(std::min(lineStart, text.size()));
    std::size_t end = rest.find('\n');
    return rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
  };
  return "line " + std::to_string(line) + " (byte " + std::to_string(at) + ") is " +
         Show(lineOf(got)) + ", expected " + Show(lineOf(want)) + "; " +
         std::to_string(got.size()) + " bytes, expected " + std::to_string(want.size());
}

}  // namespace scenario
