// What a user's edit of a text entry or a text cell keeps, given the
// control's maximum entry length. The limit is for typing: a text the program
// set longer than that (a configuration load takes what its file holds) stays
// whole until the user removes characters from it. What the user inserts, by
// typing, pasting, dropping or an input method, never leaves the text longer
// than the limit: the inserted characters that do not fit are left out, and
// characters the edit replaced stay removed. Only a removal may leave a text
// longer than the limit.
//
// The model applies the rule to each text a front end reports
// (platform/ui_dispatch.h), the Qt entry to each edit before it shows it
// (platform/qt/entry_edit.h): both keep the same text. A pure function, safe
// on any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::ui {

struct TypedText {
  std::string text;
  std::size_t cursor;  // just after what is kept of the inserted characters
};

// `before` is the text before the edit, `typed` the text the edit made of it,
// `limit` the maximum entry length (negative: none). The edit is told from
// what both texts start and end with; where a text repeats itself that is
// ambiguous, and `insertionEnd`, where in `typed` the inserted characters end
// (a line editor's cursor after the edit), places it. An `insertionEnd` that
// does not fit the texts is passed over.
TypedText KeepToTheLimit(std::string_view before, std::string_view typed, int limit,
                         std::size_t insertionEnd = std::string_view::npos);

}  // namespace platform::ui
