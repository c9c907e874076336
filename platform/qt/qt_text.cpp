#include "platform/qt/qt_text.h"

#include <QList>

#include "platform/encoding.h"

namespace platform::qt {

QString ToQt(std::string_view cp1252) {
  std::string utf8 = text::Cp1252ToUtf8(cp1252);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::optional<std::string> FromQt(const QString& text) {
  QByteArray utf8 = text.toUtf8();
  return text::Utf8ToCp1252(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString FirstUnencodable(const QString& text) {
  for (char32_t cp : text.toUcs4()) {
    // A lone surrogate comes out of toUcs4 as U+FFFD, which has no byte either.
    if (!text::FromUnicode(cp)) return QString::fromUcs4(&cp, 1);
  }
  return {};
}

QString Literal(const QString& text) {
  QString out = text;
  out.replace(QLatin1Char('&'), QLatin1String("&&"));
  return out;
}

}  // namespace platform::qt
