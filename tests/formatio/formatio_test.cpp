/*
 * Checks the formatted-I/O layer in three groups. Scan and ScanTargets read fields by a format and
 * return how many they converted. FindPattern, FillBytes and CopyString work on strings. File
 * handles from OpenFile are used with ReadLine, WriteLine, ReadFile and CloseFile. Scan cases run
 * as parameterized tests; each case is shown by its PrintTo in failures and named through NamedBy.
 * The file tests each run in a fresh temporary folder and cover line ends, length limits, bad and
 * stale handles, refused paths and use from several threads.
 */
#include "platform/formatio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/encoding.h"
#include "tests/support/test_names.h"

namespace {

using namespace std::string_literals;
using platform::W;
using testsupport::NamedBy;
using ::testing::PrintToString;

// ---- Scan ----------------------------------------------------------------------

struct TextScanCase {
  const char* format;
  std::string source;
  int count;
  std::vector<std::string> fields;  // the converted ones; the others must stay untouched
};

// GoogleTest finds this PrintTo by argument-dependent lookup and uses it to show a failing case.
void PrintTo(const TextScanCase& c, std::ostream* os) {
  *os << PrintToString(c.source) << " by " << PrintToString(std::string(c.format)) << ": count "
      << c.count << ", fields " << PrintToString(c.fields);
}

// Names a case by its source and field count: one source is scanned into five
// and into six fields. A format's leading "%s>" marks the source, not a field.
std::string TextScanName(const TextScanCase& c) {
  const std::string_view format = c.format;
  // Counting starts at -1 to skip the marker: kEq holds three "%s", giving 2, and kSix holds
  // seven, giving 6.
  int fields = -1;
  for (auto at = format.find("%s"); at != format.npos; at = format.find("%s", at + 2)) ++fields;
  return c.source + " into " + std::to_string(fields);
}

class ScanText : public ::testing::TestWithParam<TextScanCase> {};

TEST_P(ScanText, SplitsIntoTextFields) {
  const auto& c = GetParam();
  // Six targets are preset to "untouched", so a target written beyond the count shows up.
  std::array<std::string, 6> out;
  out.fill("untouched");
  int n = ScanTargets(c.source, c.format,
                      {&out[0], &out[1], &out[2], &out[3], &out[4], &out[5]});
  EXPECT_EQ(n, c.count);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i < c.fields.size()) {
      EXPECT_EQ(out[i], c.fields[i]) << "field " << i;
    } else {
      EXPECT_EQ(out[i], "untouched") << "field " << i;
    }
  }
}

// As the cases show, kEq ends a text field at the first '=' and the other three formats end one at
// each comma; the final field takes the rest of the source.
constexpr const char* kEq = "%s>%s[xt61]%s";
constexpr const char* kComma = "%s>%s[xt44]%s";
constexpr const char* kSix = "%s>%s[xt44]%s[xt44]%s[xt44]%s[xt44]%s[xt44]%s";
constexpr const char* kFive = "%s>%s[xt44]%s[xt44]%s[xt44]%s[xt44]%s";

INSTANTIATE_TEST_SUITE_P(
    Formats, ScanText,
    ::testing::Values(
        TextScanCase{kEq, "GSM_APN=internet", 2, {"GSM_APN", "internet"}},
        // only the first '=' splits; the rest belongs to the value
        TextScanCase{kEq, "Key=a=b", 2, {"Key", "a=b"}},
        // the final field keeps its blanks, leading and trailing
        TextScanCase{kEq, "Name=  my  logger  ", 2, {"Name", "  my  logger  "}},
        TextScanCase{kEq, "Key=", 2, {"Key", ""}},
        TextScanCase{kEq, "=x", 2, {"", "x"}},
        // without the separator the value is missing, not empty
        TextScanCase{kEq, "NoSeparator", 1, {"NoSeparator"}},
        TextScanCase{kComma, "1048576,2048", 2, {"1048576", "2048"}},
        TextScanCase{kComma, "1048576", 1, {"1048576"}},
        TextScanCase{kSix, "1,Ja,2,1F,00012F,GetCounts!", 6,
                     {"1", "Ja", "2", "1F", "00012F", "GetCounts!"}},
        TextScanCase{kSix, "7,Nein,,,,Get Counts ", 6, {"7", "Nein", "", "", "", "Get Counts "}},
        TextScanCase{kSix, "1,Ja,2,0,M!", 5, {"1", "Ja", "2", "0", "M!"}},
        TextScanCase{kFive, "1,Ja,2,0,M!", 5, {"1", "Ja", "2", "0", "M!"}},
        // extra separators end up in the final field
        TextScanCase{kFive, "1,Ja,2,0,M!,extra", 5, {"1", "Ja", "2", "0", "M!,extra"}},
        TextScanCase{kFive, "1,Ja", 2, {"1", "Ja"}},
        // a C buffer's terminator ends the source
        TextScanCase{kEq, "A=B\0junk"s, 2, {"A", "B"}},
        TextScanCase{kEq, std::string(W("Text=Grüße")), 2, {"Text", std::string(W("Grüße"))}}),
    NamedBy(TextScanName));

struct IntScanCase {
  std::string source;
  int count;
  int value;  // when converted
};

void PrintTo(const IntScanCase& c, std::ostream* os) {
  *os << PrintToString(c.source) << ": count " << c.count << ", value " << c.value;
}

class ScanKeyInteger : public ::testing::TestWithParam<IntScanCase> {};

TEST_P(ScanKeyInteger, ReadsTheIntegerAfterTheFirstEquals) {
  const auto& c = GetParam();
  std::string key = "untouched";
  int value = 4711;
  // The integer after the key may have a leading blank and a sign, and trailing text is ignored.
  // value keeps 4711 unless both fields convert.
  EXPECT_EQ(Scan(c.source, "%s>%s[xt61]%d", &key, &value), c.count);
  if (c.count >= 1) {
    // With no '=', find gives npos and substr returns the whole source, matching the "Interval"
    // case.
    EXPECT_EQ(key, c.source.substr(0, c.source.find('=')));
  }
  // On a count below 2 the integer target must still hold 4711.
  EXPECT_EQ(value, c.count == 2 ? c.value : 4711);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ScanKeyInteger,
    ::testing::Values(IntScanCase{"Interval=60", 2, 60}, IntScanCase{"Interval= -5", 2, -5},
                      IntScanCase{"Interval=+7", 2, 7},
                      IntScanCase{"Interval=12 min", 2, 12},  // trailing text ignored
                      IntScanCase{"Interval=abc", 1, 0}, IntScanCase{"Interval=", 1, 0},
                      IntScanCase{"Interval", 1, 0},
                      IntScanCase{"Interval=-2147483648", 2, -2147483648},
                      // too big for an int: not converted instead of clipped or wrapped
                      IntScanCase{"Interval=99999999999", 1, 0}, IntScanCase{"Interval=-", 1, 0}),
    NamedBy([](const IntScanCase& c) { return c.source; }));

struct CommandEntryCase {
  std::string source;
  int count;
  int port, family, address;
  std::string command;
};

void PrintTo(const CommandEntryCase& c, std::ostream* os) {
  *os << PrintToString(c.source) << ": count " << c.count << ", port " << c.port << ", family 0x"
      << std::hex << c.family << ", address 0x" << c.address << std::dec << ", command "
      << PrintToString(c.command);
}

class ScanCommandEntry : public ::testing::TestWithParam<CommandEntryCase> {};

TEST_P(ScanCommandEntry, ReadsDecimalHexHexText) {
  const auto& c = GetParam();
  // The -100 presets show which targets the scan left alone.
  int port = -100, family = -100, address = -100;
  std::string command = "untouched";
  // "%d" is read as decimal and "%x" as hex, with an optional 0x prefix. Literal commas must
  // match, so "2;1F" stops after the port with count 1, and "G1" fails the hex field. A trailing
  // comma converts an empty command (count 4); no comma leaves it out (count 3).
  EXPECT_EQ(Scan(c.source, "%s>%d,%x,%x,%s", &port, &family, &address, &command), c.count);
  EXPECT_EQ(port, c.count >= 1 ? c.port : -100);
  EXPECT_EQ(family, c.count >= 2 ? c.family : -100);
  EXPECT_EQ(address, c.count >= 3 ? c.address : -100);
  EXPECT_EQ(command, c.count >= 4 ? c.command : "untouched");
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ScanCommandEntry,
    ::testing::Values(
        CommandEntryCase{"2,1F,00012f,GetCounts!", 4, 2, 0x1F, 0x12F, "GetCounts!"},
        CommandEntryCase{"0,ab,ABCDEF,Get All  ", 4, 0, 0xAB, 0xABCDEF, "Get All  "},
        CommandEntryCase{"-3,ff,0,X", 4, -3, 0xFF, 0, "X"},
        CommandEntryCase{"1,0x1F,10,A", 4, 1, 0x1F, 0x10, "A"},
        CommandEntryCase{"2,1F,00012F,", 4, 2, 0x1F, 0x12F, ""},
        CommandEntryCase{"2,1F,00012F", 3, 2, 0x1F, 0x12F, ""},
        CommandEntryCase{"2,G1,3,A", 1, 2, 0, 0, ""},
        CommandEntryCase{"2;1F,3,A", 1, 2, 0, 0, ""},
        CommandEntryCase{"", 0, 0, 0, 0, ""},
        CommandEntryCase{"x", 0, 0, 0, 0, ""}),
    NamedBy([](const CommandEntryCase& c) { return c.source; }));

struct RealsCase {
  std::string source;
  int count;
  int status;
  std::vector<double> reals;
};

void PrintTo(const RealsCase& c, std::ostream* os) {
  *os << PrintToString(c.source) << ": count " << c.count << ", status " << c.status << ", reals "
      << PrintToString(c.reals);
}

class ScanMeasurements : public ::testing::TestWithParam<RealsCase> {};

TEST_P(ScanMeasurements, ReadsAnIntegerAndFourReals) {
  const auto& c = GetParam();
  int status = -1;
  std::array<double, 4> r{-9, -9, -9, -9};
  // "%f" takes forms such as "+1.5", ".5", "3." and "1e3". In "1.5x" the 1.5 converts, then 'x'
  // fails the comma, giving count 2. "--2" converts nothing after the status.
  EXPECT_EQ(Scan(c.source, "%s>%d,%f,%f,%f,%f", &status, &r[0], &r[1], &r[2], &r[3]), c.count);
  if (c.count >= 1) {
    EXPECT_EQ(status, c.status);
  }
  for (std::size_t i = 0; i < r.size(); ++i) {
    EXPECT_DOUBLE_EQ(r[i], i < c.reals.size() ? c.reals[i] : -9) << "real " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ScanMeasurements,
    ::testing::Values(RealsCase{"5,12.5,-0.25,1e3,7", 5, 5, {12.5, -0.25, 1000, 7}},
                      RealsCase{"0,+1.5,.5,3.,-0", 5, 0, {1.5, 0.5, 3, 0}},
                      RealsCase{"5,12.5", 2, 5, {12.5}},
                      RealsCase{"5,abc,1,1,1", 1, 5, {}},
                      RealsCase{"1,1.5x,2,3,4", 2, 1, {1.5}},
                      RealsCase{"1,--2,3,4,5", 1, 1, {}}),
    NamedBy([](const RealsCase& c) { return c.source; }));

// Any of these makes the whole scan return 0 and leave the targets as they were: a field and
// target of different kinds, an unknown conversion, an unclosed "[xt61", or a bracket after "%d".
TEST(Scan, RefusesFormatsAndTargetsItDoesNotKnow) {
  std::string s = "untouched";
  int i = 0;
  EXPECT_EQ(Scan("5", "%s>%d", &s), 0);   // integer field, text target
  EXPECT_EQ(Scan("5", "%s>%q", &i), 0);   // unknown conversion
  EXPECT_EQ(Scan("a=b", "%s>%s[xt61", &s), 0);
  EXPECT_EQ(Scan("5", "%s>%d[xt44]", &i), 0);
  EXPECT_EQ(s, "untouched");
  // With fewer targets than fields the scan stops when the targets run out: one target, count 1.
  EXPECT_EQ(Scan("5,6", "%s>%d,%d", &i), 1);  // fewer targets than fields
  EXPECT_EQ(i, 5);
}

// ---- FindPattern, FillBytes, CopyString ------------------------------------------

struct FindCase {
  std::string buffer;
  int start, count;
  std::string pattern;
  int caseSensitive, fromRight;
  int expected;
};

void PrintTo(const FindCase& c, std::ostream* os) {
  *os << PrintToString(c.pattern) << " in " << PrintToString(c.buffer) << ", start " << c.start
      << ", count " << c.count << ", case sensitive " << c.caseSensitive << ", from the right "
      << c.fromRight << ": expected " << c.expected;
}

// Builds a distinct test name from the case's settings, leaving out the defaults; an empty pattern
// is named "nothing".
std::string FindCaseName(const FindCase& c) {
  std::string d = (c.pattern.empty() ? "nothing" : c.pattern) + " in " + c.buffer;
  if (!c.caseSensitive) d += " any case";
  if (c.fromRight) d += " from the right";
  if (c.start != 0) d += " start " + std::to_string(c.start);
  if (c.count != -1) d += " count " + std::to_string(c.count);
  return d;
}

class FindPatternCases : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindPatternCases, FindsTheFirstOccurrence) {
  const auto& c = GetParam();
  // The result is an index counted from the buffer's start, or -1. A count of -1 reaches the first
  // NUL, a larger count is clipped to the text, and an empty pattern is never found. The
  // case-insensitive search also matches the W text's capitals against their small forms.
  EXPECT_EQ(FindPattern(c.buffer, c.start, c.count, c.pattern, c.caseSensitive, c.fromRight),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindPatternCases,
    ::testing::Values(
        FindCase{"OK!GetCounts!", 0, -1, "GetCounts!", 1, 0, 3},
        FindCase{"OK!GetCounts!", 0, -1, "getcounts!", 1, 0, -1},
        FindCase{"OK!GetCounts!", 0, -1, "getcounts!", 0, 0, 3},
        FindCase{"[gsm]\r\nMODEM_PIN=1234", 0, -1, "modem_pin", 0, 0, 7},
        FindCase{std::string(W("grüße")), 0, -1, std::string(W("GRÜ")), 0, 0, 0},
        FindCase{std::string(W("grüße")), 0, -1, std::string(W("GRÜ")), 1, 0, -1},
        FindCase{"abcabc", 0, -1, "abc", 1, 1, 3},  // from the right
        FindCase{"abcabc", 1, -1, "abc", 1, 0, 3},  // index counts from the buffer's start
        FindCase{"abcabc", 2, 3, "bc", 1, 0, -1},   // "cab" holds no "bc"
        FindCase{"abcabc", 2, 4, "bc", 1, 0, 4},
        FindCase{"abc", 0, 100, "c", 1, 0, 2},      // count beyond the text is clipped
        FindCase{"abc", 5, -1, "c", 1, 0, -1},
        FindCase{"abc", 0, -1, "", 1, 0, -1},
        FindCase{"ab", 0, -1, "abc", 1, 0, -1},
        FindCase{"ab\0,cd"s, 0, -1, ",", 1, 0, -1},  // -1 ends at the terminator
        FindCase{"ab\0,cd"s, 0, 6, ",", 1, 0, 3}),
    NamedBy(FindCaseName));

TEST(FillBytes, SetsTheRangeAndGrowsTheBuffer) {
  std::string s = "abcdef";
  // FillBytes(&s, index, count, byte) sets count bytes from index. Filling past the end grows the
  // string, here from 6 to 8 bytes; a negative count or index changes nothing.
  FillBytes(&s, 2, 2, 'x');
  EXPECT_EQ(s, "abxxef");
  FillBytes(&s, 4, 4, 0);
  EXPECT_EQ(s, "abxx\0\0\0\0"s);
  FillBytes(&s, 0, -3, 'y');
  FillBytes(&s, -1, 3, 'y');
  EXPECT_EQ(s, "abxx\0\0\0\0"s);
}

TEST(CopyString, CopiesClippedAndTerminates) {
  struct Case {
    std::string target;
    int targetIndex;
    std::string source;
    int start, count;
    std::string expected;
  };
  for (const auto& c : std::vector<Case>{
           {"old text", 0, "Hello World", 6, 5, "World"},
           {"", 0, "Hello World", 6, 50, "World"},
           {"", 0, "Hello World", 6, -1, "World"},
           {"x", 0, "Hello", 9, 3, ""},
           {"ab--tail", 2, "Hello", 0, 2, "abHe"},
           {"", 0, "ab\0cd"s, 0, 5, "ab"},
       }) {
    std::string t = c.target;
    // The copy lands at targetIndex and the target ends right after it, so "ab--tail" with "He" at
    // 2 becomes "abHe". The source range is clipped to the text and stops at a NUL; a start past
    // the end copies nothing and leaves the target empty.
    CopyString(&t, c.targetIndex, c.source, c.start, c.count);
    EXPECT_EQ(t, c.expected) << c.source << " " << c.start << " " << c.count;
  }
}

// ---- files -----------------------------------------------------------------------

class FileTest : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  // mkdtemp replaces the XXXXXX in place, so each test gets a new folder of its own, removed with
  // its content in TearDown.
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "formatio-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string Path(const char* name) const { return (dir / name).string(); }
  void WriteRaw(const char* name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::string ReadRaw(const char* name) const {
    std::ifstream in(dir / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Reads line by line until ReadLine goes negative, checking each return against the line's
  // length. The end must give -2, and -2 again on a further call. The 100000-line cap stops a
  // reader that never reaches the end.
  std::vector<std::string> ReadAll(const char* name, int maxChars, int type = VAL_ASCII) {
    int h = OpenFile(Path(name), VAL_READ_ONLY, VAL_OPEN_AS_IS, type);
    EXPECT_GT(h, 0);
    std::vector<std::string> lines;
    std::string line;
    int n;
    while ((n = ReadLine(h, &line, maxChars)) >= 0) {
      EXPECT_EQ(n, static_cast<int>(line.size()));
      lines.push_back(line);
      if (lines.size() > 100000) break;  // a reader that never ends
    }
    EXPECT_EQ(n, -2);
    EXPECT_EQ(ReadLine(h, &line, maxChars), -2) << "the end stays the end";
    EXPECT_EQ(CloseFile(h), 0);
    return lines;
  }
};

TEST_F(FileTest, WrittenLinesEndInCrLfAndReadBackUnchanged) {
  const std::vector<std::string> lines = {"Logger_Type=1", "", "  blanks kept  ",
                                          std::string(W("Grüße")), "1,Ja,2,1F,00012F,X"};
  int h = OpenFile(Path("cfg.log"), VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_ASCII);
  ASSERT_GT(h, 0);
  // Each line written gets a CRLF, so WriteLine returns its length plus 2.
  for (const auto& l : lines) EXPECT_EQ(WriteLine(h, l, -1), static_cast<int>(l.size()) + 2);
  EXPECT_EQ(CloseFile(h), 0);

  std::string expected;
  for (const auto& l : lines) expected += l + "\r\n";
  EXPECT_EQ(ReadRaw("cfg.log"), expected);
  EXPECT_EQ(ReadAll("cfg.log", 999), lines);
}

TEST_F(FileTest, NamesWithUmlautsReachTheFileOfThatName) {
  // The dialog hands the program a Windows-1252 name; on disk it is UTF-8.
  WriteRaw("M\xC3\xA4rz.log", "Messung\r\n");
  // Opening by the W name must reach the file stored under the raw on-disk name above. A file
  // created by a W name must likewise appear under the raw name checked below.
  EXPECT_EQ(ReadAll((std::string(W("März")) + ".log").c_str(), 99),
            std::vector<std::string>{"Messung"});
  int h = OpenFile(Path("") + std::string(W("Grüße.txt")), VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_ASCII);
  ASSERT_GT(h, 0);
  WriteLine(h, "x", -1);
  CloseFile(h);
  EXPECT_EQ(ReadRaw("Gr\xC3\xBC\xC3\x9F" "e.txt"), "x\r\n");
}

TEST_F(FileTest, WriteLineCount) {
  int h = OpenFile(Path("w.txt"), VAL_READ_WRITE, VAL_TRUNCATE, VAL_ASCII);
  ASSERT_GT(h, 0);
  // A count of 3 takes "abc" from "abcdef": 3 + 2 = 5 bytes.
  EXPECT_EQ(WriteLine(h, "abcdef", 3), 5);
  EXPECT_EQ(WriteLine(h, "abc", 50), 5);          // a count beyond the text writes the text
  EXPECT_EQ(WriteLine(h, "ab\0\0\0"s, -1), 4);    // a cleared buffer's tail is not written
  EXPECT_EQ(WriteLine(h, "ab\0c"s, 4), 6);        // an explicit count writes the bytes
  EXPECT_EQ(CloseFile(h), 0);
  EXPECT_EQ(ReadRaw("w.txt"), "abc\r\nabc\r\nab\r\nab\0c\r\n"s);
}

// In binary mode only LF is added, so "A\r" + "\n" makes 3 bytes, and reading back keeps the CR as
// data.
TEST_F(FileTest, BinaryModeKeepsCarriageReturns) {
  int h = OpenFile(Path("b.txt"), VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_BINARY);
  ASSERT_GT(h, 0);
  EXPECT_EQ(WriteLine(h, "A\r", -1), 3);
  EXPECT_EQ(CloseFile(h), 0);
  EXPECT_EQ(ReadRaw("b.txt"), "A\r\n");
  EXPECT_EQ(ReadAll("b.txt", 100, VAL_BINARY), (std::vector<std::string>{"A\r"}));
}

struct LineEndCase {
  const char* name;
  std::string content;
  int maxChars;
  std::vector<std::string> lines;
};

void PrintTo(const LineEndCase& c, std::ostream* os) {
  *os << c.name << ": " << PrintToString(c.content) << " up to " << c.maxChars
      << " characters a line " << PrintToString(c.lines);
}

class ReadLineEnds : public FileTest, public ::testing::WithParamInterface<LineEndCase> {};

// Each case shows one rule. LF or CRLF ends a line, a lone CR is data, and a missing final end
// still gives a line. A line longer than maxChars is cut and its rest dropped: "abcdef" at 3 gives
// "abc". A CRLF right after the limit still ends the line, while a CR inside the limit counts as
// one of its characters: "ab\rcd" at 3 gives "ab\r". With 0 every line reads as empty.
TEST_P(ReadLineEnds, SplitsLines) {
  const auto& c = GetParam();
  WriteRaw("in.txt", c.content);
  EXPECT_EQ(ReadAll("in.txt", c.maxChars), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLineEnds,
    ::testing::Values(
        LineEndCase{"Lf", "A\nB\n", 100, {"A", "B"}},
        LineEndCase{"CrLf", "A\r\nB\r\n", 100, {"A", "B"}},
        LineEndCase{"EmptyLineAndNoFinalEnd", "A\r\n\r\nB", 100, {"A", "", "B"}},
        LineEndCase{"LoneCrIsData", "A\rB\nC", 100, {"A\rB", "C"}},
        LineEndCase{"CrBeforeEndOfFile", "A\r", 100, {"A\r"}},
        LineEndCase{"CrCrLf", "A\r\r\n", 100, {"A\r"}},
        LineEndCase{"EmptyFile", "", 100, {}},
        LineEndCase{"OnlyLineEnd", "\r\n", 100, {""}},
        LineEndCase{"LongLineCut", "abcdef\nxy\n", 3, {"abc", "xy"}},
        LineEndCase{"LongLastLineCut", "xy\nabcdef", 3, {"xy", "abc"}},
        LineEndCase{"CrLfAtTheLimit", "abc\r\nd", 3, {"abc", "d"}},
        LineEndCase{"LoneCrAtTheLimit", "ab\rcd\ne", 3, {"ab\r", "e"}},
        LineEndCase{"NothingWanted", "abc\ndef", 0, {"", ""}},
        LineEndCase{"HighBytes", "\xfc\xe4\r\n\x80", 100, {"\xfc\xe4", "\x80"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A 1500-byte line at a limit of 1000 gives its first 1000 bytes, and the next line still follows.
TEST_F(FileTest, ThousandCharacterLimit) {
  WriteRaw("long.txt", std::string(1500, 'x') + "\r\n" + "next");
  auto lines = ReadAll("long.txt", 1000);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(1000, 'x'));
  EXPECT_EQ(lines[1], "next");
}

// The bytes as they are on disk, from where the file stands, never more than
// asked for; a count far beyond the file costs only what the file holds.
TEST_F(FileTest, ReadFileReadsUpToTheCount) {
  WriteRaw("r.txt", "first\r\nA\r\nB\0C"s);
  int h = OpenFile(Path("r.txt"), VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII);
  ASSERT_GT(h, 0);
  std::string line, bytes = "old";
  // ReadLine consumes "first" with its CRLF, so ReadFile starts at "A". Four bytes give "A\r\nB",
  // and INT_MAX gets the 2 bytes left.
  ASSERT_EQ(ReadLine(h, &line, 100), 5);
  EXPECT_EQ(ReadFile(h, &bytes, 4), 4);
  EXPECT_EQ(bytes, "A\r\nB");
  EXPECT_EQ(ReadFile(h, &bytes, INT_MAX), 2);
  EXPECT_EQ(bytes, "\0C"s);
  EXPECT_EQ(ReadFile(h, &bytes, 10), 0) << "the end of the file";
  EXPECT_EQ(bytes, "");
  // A negative count is refused with -1, as are reads on a closed handle and on a write-only one
  // below.
  EXPECT_EQ(ReadFile(h, &bytes, -1), -1);
  EXPECT_EQ(CloseFile(h), 0);
  EXPECT_EQ(ReadFile(h, &bytes, 10), -1) << "a closed handle";

  // A sparse file of 1 GiB: a bounded read takes the bound and no more.
  WriteRaw("big.bin", "");
  std::filesystem::resize_file(dir / "big.bin", std::uintmax_t{1} << 30);
  h = OpenFile(Path("big.bin"), VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_BINARY);
  ASSERT_GT(h, 0);
  // Reads exactly (1 << 20) + 1 = 1048577 bytes of the 1 GiB file.
  EXPECT_EQ(ReadFile(h, &bytes, (1 << 20) + 1), (1 << 20) + 1);
  EXPECT_EQ(bytes.size(), std::size_t{1 << 20} + 1);
  CloseFile(h);

  h = OpenFile(Path("w.txt"), VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_ASCII);
  ASSERT_GT(h, 0);
  EXPECT_EQ(ReadFile(h, &bytes, 10), -1) << "reading a write-only file";
  CloseFile(h);
}

TEST_F(FileTest, OpenActions) {
  WriteRaw("f.txt", "old content\r\n");
  // Append keeps the old content; truncate on a read-write open drops it.
  int h = OpenFile(Path("f.txt"), VAL_WRITE_ONLY, VAL_APPEND, VAL_ASCII);
  ASSERT_GT(h, 0);
  WriteLine(h, "appended", -1);
  CloseFile(h);
  EXPECT_EQ(ReadRaw("f.txt"), "old content\r\nappended\r\n");

  h = OpenFile(Path("f.txt"), VAL_READ_WRITE, VAL_TRUNCATE, VAL_ASCII);
  ASSERT_GT(h, 0);
  WriteLine(h, "new", -1);
  CloseFile(h);
  EXPECT_EQ(ReadRaw("f.txt"), "new\r\n");

  // Reading never creates a file.
  EXPECT_EQ(OpenFile(Path("missing.txt"), VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII), -1);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.txt"));
}

TEST_F(FileTest, RefusesWhatIsNoPlainFile) {
  // Each of these is refused with -1: a folder, an empty path, a path with a NUL inside, the
  // unknown mode 7, and a FIFO. The NUL case must not create the file named by the part before the
  // NUL.
  EXPECT_EQ(OpenFile(dir.string(), VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII), -1);
  EXPECT_EQ(OpenFile("", VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII), -1);
  EXPECT_EQ(OpenFile(Path("a") + "\0b"s, VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_ASCII), -1);
  EXPECT_FALSE(std::filesystem::exists(dir / "a"));
  EXPECT_EQ(OpenFile(Path("x"), 7, VAL_TRUNCATE, VAL_ASCII), -1);
  // A FIFO would block an ordinary open until someone writes to it.
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  EXPECT_EQ(OpenFile(Path("fifo"), VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII), -1);
}

TEST_F(FileTest, BadAndStaleHandles) {
  std::string line = "keep";
  // An unknown handle gets -1 from each call and leaves the line untouched. A closed handle
  // behaves the same, and a second close fails.
  EXPECT_EQ(ReadLine(12345, &line, 10), -1);
  EXPECT_EQ(WriteLine(12345, "x", -1), -1);
  EXPECT_EQ(CloseFile(12345), -1);
  EXPECT_EQ(line, "keep");

  int h = OpenFile(Path("s.txt"), VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_ASCII);
  ASSERT_GT(h, 0);
  EXPECT_EQ(ReadLine(h, &line, 10), -1) << "reading a write-only file";
  EXPECT_EQ(CloseFile(h), 0);
  EXPECT_EQ(CloseFile(h), -1);
  EXPECT_EQ(WriteLine(h, "x", -1), -1);
  // A new file never gets the handle of a closed one.
  int h2 = OpenFile(Path("s.txt"), VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII);
  EXPECT_GT(h2, 0);
  // The new handle differs from the closed one, so a stale handle cannot reach the new file.
  EXPECT_NE(h2, h);
  EXPECT_EQ(ReadLine(h, &line, 10), -1);
  CloseFile(h2);
}

TEST_F(FileTest, HandlesAreSafeAcrossThreads) {
  // First each thread writes 500 lines to its own file, checked by line count and last line. Then
  // all eight threads write 40-byte lines of their own letter to one handle. Each of the 4000
  // lines read back must be one letter repeated 40 times, so no write was split or mixed with
  // another.
  constexpr int kThreads = 8, kLines = 500;
  // Each thread its own file, opened and closed concurrently with the others.
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      std::string name = "t" + std::to_string(t) + ".txt";
      int h = OpenFile(Path(name.c_str()), VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_ASCII);
      ASSERT_GT(h, 0);
      for (int i = 0; i < kLines; ++i) WriteLine(h, std::to_string(t * 10000 + i), -1);
      CloseFile(h);
    });
  }
  for (auto& th : threads) th.join();
  threads.clear();
  for (int t = 0; t < kThreads; ++t) {
    std::string name = "t" + std::to_string(t) + ".txt";
    auto lines = ReadAll(name.c_str(), 100);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLines));
    EXPECT_EQ(lines.back(), std::to_string(t * 10000 + kLines - 1));
  }

  // All threads on one handle: every line arrives whole.
  int h = OpenFile(Path("shared.txt"), VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_ASCII);
  ASSERT_GT(h, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([h, t] {
      std::string text(40, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i) WriteLine(h, text, -1);
    });
  }
  for (auto& th : threads) th.join();
  CloseFile(h);
  auto lines = ReadAll("shared.txt", 100);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
  for (const auto& l : lines) {
    // A line of one letter 40 times can only come from a single whole WriteLine.
    ASSERT_EQ(l, std::string(40, l[0]));
  }
}

}  // namespace
