/*
 * Finds the head and tail an edit left unchanged, treats the rest of the new text as inserted, and
 * cuts that part to the room the limit leaves, placing the cursor after what was kept.
 */
#include "platform/typing_limit.h"

#include <algorithm>
#include <utility>

namespace platform::ui {

TypedText KeepToTheLimit(std::string_view before, std::string_view typed, int limit,
                         std::size_t insertionEnd) {
  // The edit replaced a middle part of `before` by the inserted characters:
  // what both texts start with (head) and end with (tail) stayed.
  const std::size_t shorter = std::min(before.size(), typed.size());
  std::size_t tail = std::string_view::npos;
  if (insertionEnd <= typed.size() && before.ends_with(typed.substr(insertionEnd))) {
    tail = typed.size() - insertionEnd;
  }
  std::size_t head = 0;
  // A known tail caps the head, so the head and tail never overlap in `typed`.
  std::size_t headMost = tail == std::string_view::npos ? shorter : shorter - tail;
  while (head < headMost && before[head] == typed[head]) ++head;
  if (tail == std::string_view::npos) {
    tail = 0;
    while (tail < shorter - head &&
           before[before.size() - 1 - tail] == typed[typed.size() - 1 - tail]) {
      ++tail;
    }
  }
  const std::size_t inserted = typed.size() - head - tail;
  if (limit < 0 || typed.size() <= static_cast<std::size_t>(limit) || inserted == 0) {
    return {std::string(typed), head + inserted};
  }
  const std::size_t stayed = head + tail;
  // For example, before "abc", typed "abXc" and limit 3 give head 2, tail 1, inserted 1, stayed 3
  // and room 0, so "abc" comes back with the cursor at 2.
  const std::size_t room = std::min(
      static_cast<std::size_t>(limit) > stayed ? static_cast<std::size_t>(limit) - stayed : 0,
      inserted);
  std::string kept(typed.substr(0, head + room));
  kept += typed.substr(typed.size() - tail);
  return {std::move(kept), head + room};
}

}  // namespace platform::ui
