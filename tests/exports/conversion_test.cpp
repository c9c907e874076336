// The export conversion against a literal model of its rules: the line in a
// zeroed 100,000-byte buffer, changed there in place step by step, read back
// up to its first NUL. The fast conversion must give the same bytes for both
// callers and every setting.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "memory/export_conversion.h"

namespace {

std::string Reference(const std::string& line, const ExportSettings& s, ExportCaller caller) {
  const bool textFile = caller == ExportCaller::TextFile;
  // 1. A zeroed buffer, the line in it, its length up to the first NUL. Past
  // the line the steps read only zeroes, at most 100 of them (the comma
  // search), so the buffer need not be 100,000 bytes deep for every line.
  std::vector<char> b(line.size() + 128, '\0');
  std::size_t len = 0;
  while (len < line.size() && line[len] != '\0') {
    b[len] = line[len];
    ++len;
  }
  // 2. Text file: every CR becomes NUL.
  if (textFile) {
    for (std::size_t k = 0; k < len; ++k) {
      if (b[k] == '\r') b[k] = '\0';
    }
  }
  // 3. Date step.
  if (s.date_format == 1) {
    std::vector<char> old(b.begin(), b.begin() + 10);
    b[0] = old[6], b[1] = old[7], b[2] = old[8], b[3] = old[9];
    b[4] = '-';
    b[5] = old[3], b[6] = old[4];
    b[7] = '-';
    b[8] = old[0], b[9] = old[1];
  }
  // 4. The first comma: among 100 positions for the text file, up to the NUL otherwise.
  std::size_t p = 0;
  std::size_t searchEnd = 0;
  if (textFile) {
    searchEnd = 100;
  } else {
    while (b[searchEnd] != '\0') ++searchEnd;
  }
  for (std::size_t k = 0; k < searchEnd; ++k) {
    if (b[k] == ',') {
      p = k;
      break;
    }
  }
  // 5. Separators.
  const char seps[] = {'\t', ' ', ';', ','};
  if (s.separator >= 1 && s.separator <= 4) {
    for (std::size_t k = 0; k < len; ++k) {
      bool isSep = (s.logger_kind == 1 && b[k] == ',') ||
                   (s.logger_kind == 2 && (b[k] == ',' || b[k] == '+'));
      if (isSep) b[k] = seps[s.separator - 1];
    }
  }
  // 6. Decimal mark.
  if (s.decimal == 2) {
    for (std::size_t k = p; k < len; ++k) {
      if (b[k] == '.') b[k] = ',';
    }
  }
  return std::string(b.data());
}

std::string Convert(const std::string& line, const ExportSettings& s, ExportCaller caller) {
  std::string out = "before|";
  ExportLineConversion(s, caller)(line, &out);
  EXPECT_EQ(out.substr(0, 7), "before|") << "appends";
  return out.substr(7);
}

const std::string kLine = "12.03.2021 10:15:00,1.5,20.25";

TEST(ExportConversion, CasesOfTheRules) {
  const auto T = ExportCaller::TextFile;
  const auto P = ExportCaller::Preview;
  struct Case {
    const char* what;
    std::string line;
    ExportSettings s;  // date, separator, decimal, kind
    ExportCaller caller;
    std::string expected;
  } cases[] = {
      {"date reordered", "12.03.2021 10:15:00,1.5", {1, 0, 1, 0}, T, "2021-03-12 10:15:00,1.5"},
      {"short line empty", "abc", {1, 0, 1, 0}, T, ""},
      {"seven to nine keep from 6", "abcdefgh", {1, 0, 1, 0}, P, "gh"},
      {"nine characters", "abcdefghi", {1, 0, 1, 0}, T, "ghi"},
      {"exactly ten", "12.03.2021", {1, 0, 1, 0}, T, "2021-03-12"},
      {"semicolon, decimal comma", kLine, {0, 3, 2, 1}, T, "12.03.2021 10:15:00;1,5;20,25"},
      {"SDI-12 plus signs", "12.03.2021 10:15:00,+1.50-2.25+3.00", {0, 1, 1, 2}, T,
       "12.03.2021 10:15:00\t\t1.50-2.25\t3.00"},
      {"SDI-12 with comma separator", "t,+1-2+3", {0, 4, 1, 2}, T, "t,,1-2,3"},
      {"comma with decimal comma", kLine, {0, 4, 2, 1}, T, "12.03.2021 10:15:00,1,5,20,25"},
      {"kind 0 keeps separators", kLine, {1, 1, 2, 0}, T, "2021-03-12 10:15:00,1,5,20,25"},
      {"kind 3 keeps separators", kLine, {0, 1, 1, 3}, P, kLine},
      {"separator 0 replaces nothing", kLine, {0, 0, 1, 1}, T, kLine},
      {"separator 5 replaces nothing", kLine, {0, 5, 1, 2}, T, kLine},
      {"blank separator", kLine, {0, 2, 1, 1}, P, "12.03.2021 10:15:00 1.5 20.25"},
      {"no comma: every dot", "12.03.2021 10:15:00", {0, 1, 2, 1}, P, "12,03,2021 10:15:00"},
      {"text file cuts at the CR", kLine + "\r", {0, 3, 1, 1}, T, "12.03.2021 10:15:00;1.5;20.25"},
      {"preview keeps the CR", kLine + "\r", {0, 3, 1, 1}, P,
       "12.03.2021 10:15:00;1.5;20.25\r"},
      {"text after an inner CR dropped", "a.b,c\rd,e", {0, 3, 2, 1}, T, "a.b;c"},
      {"empty-memory notice", "Loggerspeicher ist leer! Keine Daten vorhanden!", {1, 1, 2, 1}, T,
       "spei-ge-Locher ist leer! Keine Daten vorhanden!"},
      {"empty line", "", {1, 1, 2, 2}, P, ""},
      {"up to the first NUL", std::string("1.5,2\0,3.5", 10), {0, 3, 2, 1}, P, "1.5;2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Convert(c.line, c.s, c.caller), c.expected) << c.what;
    EXPECT_EQ(Reference(c.line, c.s, c.caller), c.expected) << c.what << " (model)";
  }
}

// The time stamp keeps its dots only when its comma is found: the text file
// looks at the first 100 characters, the preview at the whole line.
TEST(ExportConversion, CommaBeyondTheHundredthCharacter) {
  std::string stamp = "12.03.2021 " + std::string(89, 'x');  // 100 characters
  std::string line = stamp + ",1.5";
  ExportSettings s{0, 3, 2, 1};
  EXPECT_EQ(Convert(line, s, ExportCaller::TextFile), "12,03,2021 " + std::string(89, 'x') + ";1,5");
  EXPECT_EQ(Convert(line, s, ExportCaller::Preview), stamp + ";1,5");
  std::string shorter = stamp.substr(1) + ",1.5";  // its comma at position 99
  EXPECT_EQ(Convert(shorter, s, ExportCaller::TextFile), stamp.substr(1) + ";1,5");
}

// A comma the text file finds behind a cut CR (or behind a short line's end
// after the date step) still marks where the values begin.
TEST(ExportConversion, CommaBehindTheCutStillCounts) {
  ExportSettings s{0, 1, 2, 1};
  EXPECT_EQ(Convert("1.5\r,2.5", s, ExportCaller::TextFile), "1.5");
  EXPECT_EQ(Convert("1.5\r2.5", s, ExportCaller::TextFile), "1,5");
  EXPECT_EQ(Convert("1.5\r,2.5", s, ExportCaller::Preview), "1.5\r\t2,5");
}

TEST(ExportConversion, LinesLongerThanTheOldBufferAreConvertedWhole) {
  std::string line = "12.03.2021 10:15:00";
  std::string expected = "2021-03-12 10:15:00";
  while (line.size() < 250000) {
    line += ",1.5";
    expected += ";1,5";
  }
  line += "\r";
  EXPECT_EQ(Convert(line, {1, 3, 2, 1}, ExportCaller::TextFile), expected);
  EXPECT_EQ(Convert(line, {1, 3, 2, 1}, ExportCaller::Preview), expected + "\r");
}

// Many generated lines of the characters that matter, short and long, with
// and without CRs, for both callers and every setting.
TEST(ExportConversion, MatchesTheModelOnGeneratedLines) {
  std::mt19937 rng(20240311);
  const std::string alphabet = "0123456789.,+-\r :x";
  auto make_line = [&] {
    std::uniform_int_distribution<int> shape(0, 9);
    int kind = shape(rng);
    std::size_t length = kind < 4   ? std::uniform_int_distribution<std::size_t>(0, 12)(rng)
                         : kind < 8 ? std::uniform_int_distribution<std::size_t>(10, 60)(rng)
                                    : std::uniform_int_distribution<std::size_t>(90, 130)(rng);
    std::string line;
    // Digits and dots mostly, so that dates and numbers come out often.
    std::discrete_distribution<int> pick({30, 12, 6, 3, 3, 2, 1, 1, 1});
    const char weighted[] = {'d', '.', ',', '+', '-', '\r', ' ', ':', 'x'};
    for (std::size_t k = 0; k < length; ++k) {
      char c = weighted[pick(rng)];
      line += c == 'd' ? alphabet[std::uniform_int_distribution<int>(0, 9)(rng)] : c;
    }
    return line;
  };
  int compared = 0;
  for (int n = 0; n < 1500; ++n) {
    std::string line = make_line();
    for (int date : {0, 1}) {
      for (int sep = 0; sep <= 5; ++sep) {
        for (int dec : {1, 2}) {
          for (int kind = 0; kind <= 3; ++kind) {
            ExportSettings s{date, sep, dec, kind};
            for (ExportCaller caller : {ExportCaller::TextFile, ExportCaller::Preview}) {
              ASSERT_EQ(Convert(line, s, caller), Reference(line, s, caller))
                  << "line \"" << line << "\" date " << date << " separator " << sep
                  << " decimal " << dec << " kind " << kind << " caller "
                  << (caller == ExportCaller::TextFile ? "text file" : "preview");
              ++compared;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
