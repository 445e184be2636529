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

} // namespace korvane::app
