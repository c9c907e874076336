#include "memory/export_conversion.h"

#include <algorithm>
#include <cstring>

#include "app/state.h"
#include "platform/userint.h"
#include "ui/Pendral_V2_6.h"

namespace {

constexpr std::size_t kDateWidth = 10;
// The text file finds the time stamp's end among this many characters.
constexpr std::size_t kTextFileCommaWindow = 100;

// What each byte becomes, before and after the time stamp's end.
struct ByteMaps {
  std::array<char, 256> stamp;   // separators only: the time stamp keeps its dots
  std::array<char, 256> values;  // separators and the decimal mark
  bool identity = true;          // nothing changes at all
};

ByteMaps MakeMaps(const ExportSettings& s) {
  ByteMaps m;
  for (int b = 0; b < 256; ++b) m.stamp[b] = static_cast<char>(b);
  static constexpr char kSeparators[] = {'\t', ' ', ';', ','};
  if (s.separator >= 1 && s.separator <= 4 && (s.logger_kind == 1 || s.logger_kind == 2)) {
    char sep = kSeparators[s.separator - 1];
    m.stamp[','] = sep;
    if (s.logger_kind == 2) m.stamp['+'] = sep;
    m.identity = sep == ',' && s.logger_kind == 1;
  }
  m.values = m.stamp;
  if (s.decimal == 2) {
    m.values['.'] = ',';
    m.identity = false;
  }
  return m;
}

}  // namespace

ExportSettings read_export_settings() {
  ExportSettings s;
  GetCtrlVal(tab_readout, TAB_READOUT_DATE_FORMAT, &s.date_format);
  GetCtrlVal(tab_readout, TAB_READOUT_SEPARATOR, &s.separator);
  GetCtrlVal(tab_readout, TAB_READOUT_DECIMAL, &s.decimal);
  s.logger_kind = readout_logger_kind;
  return s;
}

std::array<char, 10> date_step_head(std::string_view line, bool cut_at_cr) {
  auto at = [&](std::size_t k) -> char {
    if (k >= line.size()) return '\0';
    char c = line[k];
    return cut_at_cr && c == '\r' ? '\0' : c;
  };
  return {at(6), at(7), at(8), at(9), '-', at(3), at(4), '-', at(0), at(1)};
}

void export_line_conversion(std::string_view line, const ExportSettings& settings,
                            ExportCaller caller, std::string* out) {
  line = line.substr(0, std::min(line.size(), line.find('\0')));
  const bool textFile = caller == ExportCaller::TextFile;
  const std::size_t len = line.size();

  // The first ten characters after the date step (or as they stand); a NUL
  // among them (a cut CR, the end of a short line) ends the converted line.
  std::array<char, kDateWidth> head{};
  if (settings.date_format == 1) {
    head = date_step_head(line, textFile);
  } else {
    for (std::size_t k = 0; k < kDateWidth; ++k) {
      char c = k < len ? line[k] : '\0';
      head[k] = textFile && c == '\r' ? '\0' : c;
    }
  }
  auto stepped = [&](std::size_t k) { return k < kDateWidth ? head[k] : line[k]; };

  // Length of the converted line: up to the first NUL of the stepped line.
  std::size_t end = 0;
  while (end < kDateWidth && head[end] != '\0') ++end;
  if (end == kDateWidth && len > kDateWidth) {
    end = len;
    if (textFile) {
      const void* cr = std::memchr(line.data() + kDateWidth, '\r', len - kDateWidth);
      if (cr) end = static_cast<std::size_t>(static_cast<const char*>(cr) - line.data());
    }
  }

  // Where the values begin: the first "," (before any separator changes it),
  // else 0. The text file looks at the first 100 positions whether or not a
  // cut CR or a short line's end stands before them, so a comma found there
  // may lie behind the converted line's end and then protects all its dots.
  std::size_t limit = textFile ? std::max(std::min(len, kTextFileCommaWindow), kDateWidth) : end;
  std::size_t valuesFrom = 0;
  for (std::size_t k = 0; k < limit; ++k) {
    if (stepped(k) == ',') {
      valuesFrom = k;
      break;
    }
  }

  out->resize(end);
  char* o = out->data();
  const ByteMaps maps = MakeMaps(settings);
  std::size_t headEnd = std::min(end, kDateWidth);
  for (std::size_t k = 0; k < headEnd; ++k) {
    auto b = static_cast<unsigned char>(head[k]);
    o[k] = k < valuesFrom ? maps.stamp[b] : maps.values[b];
  }
  if (end <= kDateWidth) return;
  if (maps.identity) {
    std::memcpy(o + kDateWidth, line.data() + kDateWidth, end - kDateWidth);
    return;
  }
  std::size_t split = std::clamp(valuesFrom, kDateWidth, end);
  for (std::size_t k = kDateWidth; k < split; ++k) {
    o[k] = maps.stamp[static_cast<unsigned char>(line[k])];
  }
  for (std::size_t k = split; k < end; ++k) {
    o[k] = maps.values[static_cast<unsigned char>(line[k])];
  }
}
