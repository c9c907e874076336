// Refuses, where it is typed or pasted, any character that the program's
// Windows-1252 texts cannot hold, and tells the user why; the text is never
// changed behind the user's back.
#pragma once

#include <QPointer>
#include <QValidator>
#include <QWidget>

namespace platform::qt {

class Cp1252Validator : public QValidator {
  Q_OBJECT
 public:
  // The message appears at the entry field that uses the validator.
  explicit Cp1252Validator(QWidget* field);
  State validate(QString& input, int& pos) const override;

  // The message shown for a refused character, in the popups' language.
  static QString RefusalMessage(const QString& character);

 private:
  QPointer<QWidget> field_;
};

}  // namespace platform::qt
