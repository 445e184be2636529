#pragma once

// The one conversion of the kit's UTF-8 texts into Qt strings.

#include <QString>
#include <string>

namespace korvane::app {

// The UTF-8 text as a Qt string.
inline QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

// A button's or menu item's text shown as written: a button, a check box, a
// tab and a menu item read "&" as the mark of a shortcut letter, so "Privacy
// & Security" would lose its "&" and underline a letter.
inline QString buttonText(const std::string& text)
{
    return qt(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace korvane::app
