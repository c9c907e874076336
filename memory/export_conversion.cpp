#include "memory/export_conversion.h"

#include <algorithm>
#include <cstring>

#include "core/state.h"
#include "platform/userint.h"
#include "ui/Pendral_V2_6.h"

namespace {

constexpr std::size_t kDateWidth = 10;
// The text file finds the time stamp's end among this many characters.
constexpr std::size_t kTextFileCommaWindow = 100;

}  // namespace

ReadoutLines::ReadoutLines() { GetCtrlVal(tab_readout, TAB_READOUT_DATA, &text_); }

bool ReadoutLines::Next(std::string_view* line) {
  if (pos_ >= text_.size()) return false;
  std::size_t end = text_.find('\n', pos_);
  if (end == std::string::npos) end = text_.size();
  *line = std::string_view(text_).substr(pos_, end - pos_);
  pos_ = end + 1;
  return true;
}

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

ExportLineConversion::ExportLineConversion(const ExportSettings& settings, ExportCaller caller)
    : settings_(settings), text_file_(caller == ExportCaller::TextFile) {
  for (int b = 0; b < 256; ++b) stamp_map_[b] = static_cast<char>(b);
  static constexpr char kSeparators[] = {'\t', ' ', ';', ','};
  const int kind = settings.logger_kind, s = settings.separator;
  // No separator: a comma "becomes" a comma.
  separator_from_[0] = separator_from_[1] = ',';
  separator_ = Lanes{} + static_cast<unsigned char>(',');
  if (s >= 1 && s <= 4 && (kind == 1 || kind == 2)) {
    char sep = kSeparators[s - 1];
    stamp_map_[','] = sep;
    if (kind == 2) {
      stamp_map_['+'] = sep;
      separator_from_[1] = '+';
    }
    separator_ = Lanes{} + static_cast<unsigned char>(sep);
    identity_ = sep == ',' && kind == 1;
  }
  values_map_ = stamp_map_;
  decimal_mask_ = Lanes{};
  if (settings.decimal == 2) {
    values_map_['.'] = ',';
    decimal_mask_ = ~decimal_mask_;
    identity_ = false;
  }
}

void ExportLineConversion::operator()(std::string_view line, std::string* out) const {
  line = line.substr(0, std::min(line.size(), line.find('\0')));
  const bool textFile = text_file_;
  const std::size_t len = line.size();

  // The first ten characters after the date step (or as they stand); a NUL
  // among them (a cut CR, the end of a short line) ends the converted line.
  std::array<char, kDateWidth> head{};
  if (settings_.date_format == 1) {
    head = date_step_head(line, textFile);
  } else {
    for (std::size_t k = 0; k < kDateWidth; ++k) {
      char c = k < len ? line[k] : '\0';
      head[k] = textFile && c == '\r' ? '\0' : c;
    }
  }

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
  std::size_t valuesFrom = limit;
  for (std::size_t k = 0; k < std::min(limit, kDateWidth); ++k) {
    if (head[k] == ',') {
      valuesFrom = k;
      break;
    }
  }
  if (valuesFrom == limit && limit > kDateWidth) {
    const void* comma = std::memchr(line.data() + kDateWidth, ',', limit - kDateWidth);
    if (comma) valuesFrom = static_cast<std::size_t>(static_cast<const char*>(comma) - line.data());
  }
  if (valuesFrom == limit) valuesFrom = 0;

  const std::size_t base = out->size();
  out->resize(base + end);
  char* o = out->data() + base;
  const std::size_t headEnd = std::min(end, kDateWidth);
  for (std::size_t k = 0; k < headEnd; ++k) {
    auto b = static_cast<unsigned char>(head[k]);
    o[k] = k < valuesFrom ? stamp_map_[b] : values_map_[b];
  }
  if (end <= kDateWidth) return;
  if (identity_) {
    std::memcpy(o + kDateWidth, line.data() + kDateWidth, end - kDateWidth);
    return;
  }
  const std::size_t split = std::clamp(valuesFrom, kDateWidth, end);
  if (end - kDateWidth < kLanes) {
    for (std::size_t k = kDateWidth; k < split; ++k) {
      o[k] = stamp_map_[static_cast<unsigned char>(line[k])];
    }
    for (std::size_t k = split; k < end; ++k) {
      o[k] = values_map_[static_cast<unsigned char>(line[k])];
    }
    return;
  }
  // Sixteen characters at a time; the last group overlaps the one before
  // it, which is harmless as each is computed from the line, not the result.
  std::size_t k = kDateWidth;
  for (; k + kLanes <= end; k += kLanes) MapLanes(line.data(), o, k, split);
  if (k < end) MapLanes(line.data(), o, end - kLanes, split);
}

void ExportLineConversion::MapLanes(const char* line, char* out, std::size_t at,
                                    std::size_t split) const {
  Lanes c;
  std::memcpy(&c, line + at, kLanes);
  // Lanes at or after `split` hold values, the ones before the time stamp.
  const unsigned char first = static_cast<unsigned char>(split > at ? std::min(split - at, kLanes) : 0);
  Lanes values = kLaneIndex >= first;
  Lanes isSeparator = (c == separator_from_[0]) | (c == separator_from_[1]);
  Lanes isDecimal = (c == '.') & values & decimal_mask_;
  Lanes r = (isSeparator & separator_) | (isDecimal & ',') | (~(isSeparator | isDecimal) & c);
  std::memcpy(out + at, &r, kLanes);
}
