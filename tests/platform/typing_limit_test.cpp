/*
 * Checks KeepToTheLimit, which takes the text before an edit, the text the edit would give, a
 * length limit and where the insertion ends, and returns the text to keep with a cursor. Each row
 * of the table names its rule. After the expected text and cursor are checked, the kept text is
 * fed back as if typed, with no insertion end, and must come back unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/typing_limit.h"

namespace {

using platform::ui::KeepToTheLimit;

// npos marks an insertion end that is not known, as in the no-limit case and the last case.
constexpr std::size_t kUnknown = std::string::npos;

TEST(TypingLimit, InsertedCharactersKeepToTheLimitAndOnlyRemovalsLeaveALongerText) {
  struct Case {
    const char* what;
    std::string before, typed;
    int limit;
    std::size_t insertionEnd;
    std::string kept;
    std::size_t cursor;
  };
  // In the paste into an empty field, 8 typed characters meet a limit of 5, so "abcde" stays and
  // the cursor sits after it at 5.
  const Case cases[] = {
      {"within the limit, as typed", "abc", "abXc", 5, 3, "abXc", 3},
      {"no limit", "", "abcdefgh", -1, kUnknown, "abcdefgh", 8},
      {"a paste into an empty field stops at the limit", "", "abcdefgh", 5, 8, "abcde", 5},
      {"a paste over a whole longer text the program set keeps to the limit",
       std::string(200, 'a'), std::string(100, 'b'), 75, 100, std::string(75, 'b'), 75},
      {"what a replaced selection leaves counts", "0123456789", "01xyz9", 5, 5, "01xy9", 4},
      {"a replaced selection stays removed when nothing fits", "0123456789", "012x456789", 5, 4,
       "012456789", 3},
      {"a keystroke that inserts nothing leaves the text as it was", "0123456789",
       "01x23456789", 5, 3, "0123456789", 2},
      {"a removal keeps the rest of a longer text", "0123456789", "0156789", 5, 2, "0156789", 2},
      {"the cursor places a paste where the text repeats itself", "ab", "abab", 3, 2, "aab", 1},
      {"a cursor that does not fit the texts is passed over", "ab", "abab", 3, 1, "aba", 3},
      {"unknown, an insertion is taken as late as the texts allow", "ab", "abab", 3, kUnknown,
       "aba", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ui::TypedText kept = KeepToTheLimit(c.before, c.typed, c.limit, c.insertionEnd);
    EXPECT_EQ(kept.text, c.kept);
    EXPECT_EQ(kept.cursor, c.cursor);
    // The model takes again what a front end kept: the same text.
    EXPECT_EQ(KeepToTheLimit(c.before, kept.text, c.limit).text, kept.text);
  }
}

}  // namespace
