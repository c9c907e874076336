#include "platform/qt/entry_edit.h"

#include <algorithm>

#include "platform/userint.h"

namespace platform::qt {

EntryEdit::EntryEdit(QWidget* parent) : QLineEdit(parent), limit_(kLongestEntryText) {
  setMaxLength(limit_);
  // Qt's own limit cuts whatever text it is given, the program's included:
  // so it follows the text, and only ever stops typing.
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
    FitLimit(text.size());
  });
}

void EntryEdit::SetTypingLimit(int limit) {
  limit = limit >= 0 ? std::min(limit, kLongestEntryText) : kLongestEntryText;
  if (limit_ == limit) return;
  limit_ = limit;
  FitLimit(text().size());
}

void EntryEdit::ShowText(const QString& text) {
  if (this->text() == text) return;
  // Room first: Qt cuts a text longer than its limit.
  if (text.size() > maxLength()) setMaxLength(static_cast<int>(text.size()));
  setText(text);
  FitLimit(text.size());
}

void EntryEdit::FitLimit(qsizetype length) {
  int room = static_cast<int>(std::max<qsizetype>(limit_, length));
  if (maxLength() == room) return;
  // Qt sets its text anew when its limit changes, which moves the cursor to
  // the end and forgets what undo would bring back. Only a text longer than
  // the limit changes it: its cursor is put back, and undo cannot make it
  // longer again either.
  int cursor = cursorPosition();
  setMaxLength(room);
  setCursorPosition(cursor);
}

}  // namespace platform::qt
