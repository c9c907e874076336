#include "platform/text_box.h"

#include <algorithm>

namespace platform::ui {

void TextBoxData::Reset(std::string_view t) {
  text.clear();
  line_starts.clear();
  ++reset_generation;
  Append(t);
}

void TextBoxData::Append(std::string_view t) {
  if (t.empty()) return;
  std::size_t base = text.size();
  // The appended text opens a line when the old text is empty or ended with a
  // line end. Starts are pushed in order, so each append costs only its own length.
  if (base == 0 || text[base - 1] == '\n') line_starts.push_back(base);
  text.append(t);
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\n' && base + i + 1 < text.size()) line_starts.push_back(base + i + 1);
  }
}

bool TextBoxData::TakeRoom(std::size_t bytes, std::size_t lines, Room* room) {
  bool textFits = text.capacity() >= bytes, linesFit = line_starts.capacity() >= lines;
  if (textFits && linesFit) return true;
  if ((!textFits && room->text.capacity() < bytes) ||
      (!linesFit && room->line_starts.capacity() < lines)) {
    room->text_bytes = textFits ? 0 : bytes;
    room->lines = linesFit ? 0 : lines;
    return false;
  }
  // A copy into pages already touched; the old buffers leave with `room`.
  if (!textFits) {
    room->text.assign(text);
    text.swap(room->text);
  }
  if (!linesFit) {
    room->line_starts.assign(line_starts.begin(), line_starts.end());
    line_starts.swap(room->line_starts);
  }
  return true;
}

bool TextBoxData::MakeRoom(std::string_view t, Room* room) {
  std::size_t bytes = text.size() + t.size();
  // The starts that Append pushes, no more: one counted for an append that
  // continues a line, as most chunks do, would make the last chunk of a
  // reservation made to the line grow the index.
  std::size_t lines = line_starts.size();
  if (!t.empty()) {
    lines += text.empty() || text.back() == '\n';
    lines += static_cast<std::size_t>(std::count(t.begin(), t.end() - 1, '\n'));
  }
  if (TakeRoom(bytes, lines, room)) return true;
  // Doubled, and every page written ahead of the appends that follow.
  if (room->text_bytes) room->text_bytes = std::max(bytes, 2 * text.capacity());
  if (room->lines) room->lines = std::max(lines, 2 * line_starts.capacity());
  room->text_written = room->text_bytes;
  room->lines_written = room->lines;
  return false;
}

bool TextBoxData::Reserve(std::size_t bytes, Room* room) {
  // A size someone claims is no reason to take gigabytes: past the cap the
  // text grows as it arrives.
  bytes = std::min(bytes, kLargestTextBoxReservation);
  // A start in every kShortestLoggerLine bytes, and one for a last line cut short.
  if (TakeRoom(bytes, bytes / kShortestLoggerLine + 1, room)) return true;
  room->text_written = text.size();
  room->lines_written = line_starts.size();
  return false;
}

void TextBoxData::Room::Prepare() {
  if (text.capacity() < text_bytes) {
    std::string fresh;
    fresh.reserve(text_bytes);
    fresh.resize(text_written);  // touches these pages now
    fresh.clear();               // and keeps them
    text.swap(fresh);
  }
  if (line_starts.capacity() < lines) {
    std::vector<std::size_t> fresh;
    fresh.reserve(lines);
    fresh.resize(lines_written);
    fresh.clear();
    line_starts.swap(fresh);
  }
}

int TextBoxData::LineCount() const { return static_cast<int>(line_starts.size()); }

std::string TextBoxData::Line(int index) const {
  if (index < 0 || index >= LineCount()) return {};
  std::size_t start = line_starts[index];
  std::size_t end = text.find('\n', start);
  if (end == std::string::npos) end = text.size();
  return text.substr(start, end - start);
}

}  // namespace platform::ui
