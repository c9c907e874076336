#include "platform/qt/entry_edit.h"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/qt/cp1252_validator.h"
#include "platform/qt/qt_text.h"
#include "platform/typing_limit.h"
#include "platform/userint.h"

namespace platform::qt {

// Qt hands every change of the text to the validator, whichever way it came
// (a key, a paste, a drop, an input method, undo), with the cursor after it,
// and shows the text the validator returns.
class EntryEdit::Rule final : public Cp1252Validator {
 public:
  explicit Rule(EntryEdit* edit) : Cp1252Validator(edit), edit_(edit) {}

  State validate(QString& input, int& pos) const override {
    if (Cp1252Validator::validate(input, pos) == Invalid) return Invalid;
    if (edit_->program_sets_) return Acceptable;
    std::optional<std::string> before = FromQt(edit_->before_);
    std::optional<std::string> typed = FromQt(input);
    if (!before || !typed) return Acceptable;
    ui::TypedText kept =
        ui::KeepToTheLimit(*before, *typed, edit_->limit_, static_cast<std::size_t>(pos));
    if (kept.text == *typed) return Acceptable;
    // Nothing fits: Qt takes the keystroke back, as it does at its own limit.
    if (kept.text == *before) return Invalid;
    input = ToQt(kept.text);
    pos = static_cast<int>(kept.cursor);
    return Acceptable;
  }

 private:
  EntryEdit* edit_;
};

EntryEdit::EntryEdit(QWidget* parent) : QLineEdit(parent), limit_(kLongestEntryText) {
  setMaxLength(kLongestEntryText);
  setValidator(new Rule(this));
  connect(this, &QLineEdit::textChanged, this, &EntryEdit::Remember);
}

void EntryEdit::SetTypingLimit(int limit) {
  limit = limit >= 0 ? std::min(limit, kLongestEntryText) : kLongestEntryText;
  if (limit_ == limit) return;
  limit_ = limit;
  // Texts that undo would reach may be longer than the new limit.
  ForgetEdits();
}

void EntryEdit::ShowText(const QString& text) {
  if (this->text() == text) return;
  program_sets_ = true;
  // Qt cuts a text longer than its own most.
  if (text.size() > maxLength()) setMaxLength(static_cast<int>(text.size()));
  setText(text);
  program_sets_ = false;
  // Not left to Remember: a view blocks the field's signals while it shows
  // the model.
  before_ = text;
  // Qt puts the cursor at the end, which shows a long text's end; the
  // program's texts read from their beginning, as every label does.
  setCursorPosition(0);
}

void EntryEdit::Remember(const QString& text) {
  if (program_sets_) return;
  bool longer = before_.size() > limit_ || text.size() > limit_;
  before_ = text;
  // Undo would put back, as the user's insertion, what an edit removed from
  // a text longer than the limit, and the model would cut it again. So such
  // an edit starts the undo steps anew, and every text undo or redo reaches
  // keeps to the limit.
  if (longer) ForgetEdits();
}

void EntryEdit::ForgetEdits() {
  // QLineEdit forgets its undo steps whenever its text is set, the same
  // text included, and puts the cursor at the end.
  int cursor = cursorPosition();
  program_sets_ = true;
  setText(text());
  program_sets_ = false;
  setCursorPosition(cursor);
}

}  // namespace platform::qt
