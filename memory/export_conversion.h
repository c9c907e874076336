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
#include <string>
#include <string_view>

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

// line converted into *out (its old content replaced).
void export_line_conversion(std::string_view line, const ExportSettings& settings,
                            ExportCaller caller, std::string* out);

// The first ten characters of a line after the date step: DD.MM.YYYY becomes
// YYYY-MM-DD in place, the old characters at 2 and 5 dropped. Positions past
// the line's end read as NUL, so a line shorter than seven characters
// becomes empty and one of seven to nine keeps its characters from 6 on.
// `cut_at_cr`: every CR reads as NUL, as the text file cuts it.
std::array<char, 10> date_step_head(std::string_view line, bool cut_at_cr);
