// The conversion of the read-out's data lines into the form the user picks
// on the read-out page (date order, data separator, decimal mark), shared by
// the preview, the text file and, for its date step, the spreadsheet export.
//
// A data line as the read-out leaves it: "DD.MM.YYYY hh:mm:ss" (the time
// stamp), then each value introduced by ","; the SDI-12 logger also puts a
// "+" between values, and a "-" belongs to its value. The line may end in the
// CR of the logger's line end. Nothing of this form is checked: any text is
// converted by the same rules, so the result of a damaged line is predictable.
//
// A line is taken up to its first NUL byte. Lines of any length are converted
// whole; the conversion is one pass over the line.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// The lines of the read-out view, taken from it in one piece, so that a long
// export does not fetch each line through the model. A line is what
// GetTextBoxLine gives: the text up to the next line feed; a final line feed
// opens no further line, so n lines that each end in CR LF are n lines.
class ReadoutLines {
 public:
  ReadoutLines();
  // The next line, until there is none.
  bool Next(std::string_view* line);

 private:
  std::string text_;
  std::size_t pos_ = 0;
};

// The settings of one export or preview, read once at its start.
struct ExportSettings {
  int date_format = 0;  // TAB_READOUT_DATE_FORMAT: 1 reorders the date to YYYY-MM-DD
  int separator = 0;    // TAB_READOUT_SEPARATOR: 1 TAB, 2 blank, 3 ";", 4 ","; else none
  int decimal = 1;      // TAB_READOUT_DECIMAL: 2 turns the values' "." into ","
  int logger_kind = 0;  // readout_logger_kind: 1 "," separates, 2 "," and "+"; else none
};

// The rings of the read-out page and the logger kind of the last read-out.
ExportSettings read_export_settings();

// Who converts: the text file cuts each line at its first CR and looks for
// the time stamp's end (the first ",") among the first 100 characters only;
// the preview keeps the CR and looks through the whole line.
enum class ExportCaller { TextFile, Preview };

// The conversion of one export or preview, its settings and caller fixed.
class ExportLineConversion {
 public:
  ExportLineConversion(const ExportSettings& settings, ExportCaller caller);
  // Appends the converted line to *out.
  void operator()(std::string_view line, std::string* out) const;

 private:
  // Sixteen characters mapped at once (the compiler's vector extension).
  using Lanes = unsigned char __attribute__((vector_size(16)));
  static constexpr std::size_t kLanes = 16;
  static constexpr Lanes kLaneIndex = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  // Maps the characters at..at+15 of line into out; those from split on are values.
  void MapLanes(const char* line, char* out, std::size_t at, std::size_t split) const;

  ExportSettings settings_;
  bool text_file_;
  // What each byte becomes, in the time stamp (separators only: it keeps its
  // dots) and in the values (separators and the decimal mark).
  std::array<char, 256> stamp_map_, values_map_;
  bool identity_ = true;  // nothing changes at all
  // The same for MapLanes: the characters that become the separator, the
  // separator, and all ones when "." becomes ",".
  unsigned char separator_from_[2];
  Lanes separator_, decimal_mask_;
};

// The first ten characters of a line after the date step: DD.MM.YYYY becomes
// YYYY-MM-DD in place, the old characters at 2 and 5 dropped. Positions past
// the line's end read as NUL, so a line shorter than seven characters
// becomes empty and one of seven to nine keeps its characters from 6 on.
// `cut_at_cr`: every CR reads as NUL, as the text file cuts it.
std::array<char, 10> date_step_head(std::string_view line, bool cut_at_cr);
