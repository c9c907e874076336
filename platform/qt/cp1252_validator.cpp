/*
 * Refuses edits that bring in a character Windows-1252 lacks. validate asks FirstUnencodable for
 * the first such character; if there is one, it shows RefusalMessage as a tool tip under the field
 * for six seconds and returns Invalid, so Qt rejects the edit. RefusalMessage is in English when
 * PopupLanguage is 1, else in German.
 */
#include "platform/qt/cp1252_validator.h"

#include <QList>
#include <QToolTip>

#include "platform/frontend.h"
#include "platform/qt/qt_text.h"

namespace platform::qt {

Cp1252Validator::Cp1252Validator(QWidget* field) : QValidator(field), field_(field) {}

QValidator::State Cp1252Validator::validate(QString& input, int& /*pos*/) const {
  QString bad = FirstUnencodable(input);
  if (bad.isEmpty()) return Acceptable;
  // field_ is a QPointer, so it is null once the widget is gone, and then no tip is shown.
  if (field_) {
    QToolTip::showText(field_->mapToGlobal(QPoint(0, field_->height())), RefusalMessage(bad),
                       field_, QRect(), 6000);
  }
  return Invalid;
}

QString Cp1252Validator::RefusalMessage(const QString& character) {
  // toUcs4 joins a surrogate pair into one code point, which is padded to four hex digits and
  // uppercased: ő gives 0x151, then "U+0151".
  QString code = QStringLiteral("U+%1")
                     .arg(static_cast<uint>(character.toUcs4().value(0)), 4, 16, QLatin1Char('0'))
                     .toUpper();
  if (ui::PopupLanguage() == 1) {
    return QStringLiteral("The character \u201C%1\u201D (%2) cannot be entered here: the program "
                          "keeps its texts in the Windows-1252 character set, which lacks it.")
        .arg(character, code);
  }
  return QStringLiteral("Das Zeichen \u201E%1\u201C (%2) kann hier nicht eingegeben werden: Das "
                        "Programm speichert Texte im Zeichensatz Windows-1252, der es nicht "
                        "enth\u00E4lt.")
      .arg(character, code);
}

}  // namespace platform::qt
