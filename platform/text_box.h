// A text box's content. It holds whole read-outs (many megabytes) that a
// timer thread appends to line by line, so lines are indexed as the text
// grows: an append costs only its own length, and line i is found without
// rescanning. Lives inside the model and is touched only under its lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

// The most a text box reserves ahead: four times the largest text the
// program's boxes are measured with (16 MiB), so no real text outgrows it,
// while a size claimed in gigabytes costs at most this much address space and
// about a third more (22 MiB) for the line index (and no memory until text
// arrives).
inline constexpr std::size_t kLargestTextBoxReservation = 64 << 20;

// The shortest line a logger writes: a time stamp and one value,
// "DD.MM.YYYY hh:mm:ss,v" and CR LF. A reservation indexes a line for every
// so many bytes, so that a read-out from a logger with one sensor fills its
// index no sooner than its text; a text of shorter lines grows the index as
// it arrives.
inline constexpr std::size_t kShortestLoggerLine = 23;

struct TextBoxData {
  std::string text;
  std::vector<std::size_t> line_starts;  // offset of each line's first byte
  std::uint64_t reset_generation = 0;    // bumps when the text is replaced
  void Reset(std::string_view t);
  void Append(std::string_view t);
  // Larger buffers made outside the model's lock: growing a text of many
  // megabytes in place (a copy into fresh pages) held the lock, and so the
  // window's thread, for a tenth of a second.
  struct Room {
    std::string text;
    std::vector<std::size_t> line_starts;
    std::size_t text_bytes = 0, lines = 0;  // what Prepare must provide
    // Of which Prepare writes now, so that the copy under the lock finds its
    // pages touched; the rest is written as text arrives.
    std::size_t text_written = 0, lines_written = 0;
    void Prepare();  // without the model's lock
  };
  // True when `t` can be appended without growing a buffer in place: either
  // they have room, or `room` is large enough and takes over. Otherwise
  // false, with the sizes that `room` must be prepared for.
  bool MakeRoom(std::string_view t, Room* room);
  // The same for a text of `bytes` bytes in all (at most
  // kLargestTextBoxReservation) and lines of at least kShortestLoggerLine
  // bytes: appends up to that size need no room. The new buffers' pages are
  // left to the appends that fill them, so a reservation costs only what
  // arrives.
  bool Reserve(std::size_t bytes, Room* room);
  int LineCount() const;
  std::string Line(int index) const;

 private:
  // True when the buffers hold `bytes` and `lines`, or `room` does and takes over.
  bool TakeRoom(std::size_t bytes, std::size_t lines, Room* room);
};

}  // namespace platform::ui
