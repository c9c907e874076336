// A one-line text field whose length limit is for typing only. A text the
// program sets (a configuration load takes what its file holds) is shown
// whole however long it is, from its beginning, so what the field holds is
// what it shows and an edit keeps the rest of it. What the user inserts, in
// any of Qt's ways (keys, the clipboard, the selection's middle click, drag
// and drop, an input method), never leaves the text longer than the limit:
// the model's user actions keep to the same rule (platform/typing_limit.h),
// so the field and the model hold the same text. Characters that
// Windows-1252 cannot hold are refused with a message (cp1252_validator.h).
//
// The field's validator applies the rule, since every insertion passes it.
// Do not give an EntryEdit another validator, nor set its text other than
// by ShowText.
//
// GUI thread only, as every widget.
#pragma once

#include <QLineEdit>
#include <QString>

namespace platform::qt {

class EntryEdit final : public QLineEdit {
  Q_OBJECT
 public:
  explicit EntryEdit(QWidget* parent);

  // Characters; negative: none but the field's own most (kLongestEntryText).
  void SetTypingLimit(int limit);
  // The program's text, whole, shown from its beginning; the user's cursor
  // stays where it is when the text is the same.
  void ShowText(const QString& text);

 private:
  class Rule;

  void Remember(const QString& text);
  void ForgetEdits();

  int limit_;
  QString before_;  // the text as it was before the edit under way
  bool program_sets_ = false;
};

}  // namespace platform::qt
