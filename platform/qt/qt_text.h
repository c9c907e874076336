// The one place where the program's Windows-1252 texts meet the widgets'
// Unicode: every text that goes into or comes out of a widget passes here.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace platform::qt {

QString ToQt(std::string_view cp1252);
// Nothing when the text holds a character that Windows-1252 cannot hold.
std::optional<std::string> FromQt(const QString& text);
// The first character of text that Windows-1252 cannot hold, or an empty string.
QString FirstUnencodable(const QString& text);

// Button, check box and tab texts treat '&' as a shortcut marker; the
// program's labels mean a literal ampersand.
QString Literal(const QString& text);

}  // namespace platform::qt
