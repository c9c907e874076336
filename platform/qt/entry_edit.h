// A one-line text field whose length limit is for typing only. A text the
// program sets (a configuration load takes what its file holds) is shown
// whole however long it is, so what the field holds is what it shows and an
// edit keeps the rest of it; typing or pasting never makes a text longer than
// the limit, nor one that is longer already any longer than it is. The
// model's user actions keep to the same rule (platform/ui_dispatch.h).
//
// GUI thread only, as every widget.
#pragma once

#include <QLineEdit>

namespace platform::qt {

class EntryEdit final : public QLineEdit {
  Q_OBJECT
 public:
  explicit EntryEdit(QWidget* parent);

  // Characters; negative: none but the field's own most (kLongestEntryText).
  void SetTypingLimit(int limit);
  // The program's text, whole; the user's cursor stays where it is when the
  // text is the same.
  void ShowText(const QString& text);

 private:
  void FitLimit(qsizetype length);
  int limit_;
};

}  // namespace platform::qt
