// A scenario file read into steps, and the words of a step read as what they
// stand for: numbers, seconds, colours, spans of table cells, texts to show.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scenario {

using Words = std::vector<std::string>;

struct Step {
  int line = 0;  // where the step starts in its file
  Words words;   // Windows-1252
};

// A step that did not hold, or that cannot run as written.
struct Failure {
  std::string what;
};

// Reads a scenario (UTF-8) into its steps, each word converted to the
// program's Windows-1252. A line that starts with a blank continues the step
// above it; '#' lines, blank lines and "simulator" lines (the simulator's
// options) are no steps. False, with *error as "name:line: why", on a line
// that cannot be read.
bool ParseScenario(std::string_view utf8, const std::string& name, std::vector<Step>* steps,
                   std::string* error);
bool ReadScenario(const std::string& file, std::vector<Step>* steps, std::string* error);

// The readings of a word; each throws Failure when the word is none.
int Number(const std::string& word);       // decimal, or hexadecimal after 0x
double Seconds(const std::string& word);   // 0 or more, fractions allowed
struct Span {
  int first = 0, last = 0;
};
Span ParseSpan(const std::string& word);   // "4" or "4..200", from 1
int Colour(const std::string& word);       // a colour name or 0xRRGGBB
bool IsColour(const std::string& word);

// How failures show things: a colour with its name, a text quoted, in UTF-8
// and with line ends and control bytes visible.
std::string ColourText(int colour);
std::string Show(std::string_view cp1252);
// Where two texts first differ: the line and byte, and that line of each.
std::string FirstDifference(std::string_view got, std::string_view want);
// The colour names, for the help text.
std::string ColourNames();

}  // namespace scenario
