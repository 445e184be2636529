#pragma once

// The visual vocabulary every screen draws with: the user's text size, the
// palette for light, dark and increased-contrast appearances, the chart
// colours of the display groups, the eased count of animated sizes and the
// two date texts. A design point is one logical pixel; sizes are converted
// here and nowhere else.

#include "components/TextScale.h"
#include "support/Date.h"
#include "vocabulary/DisplayGroup.h"
#include "vocabulary/SafetyLevel.h"

#include <QColor>
#include <cstdint>
#include <optional>
#include <string>

namespace korvane::app {

enum class Appearance { light, dark, highContrastLight, highContrastDark };

bool isDark(Appearance appearance);
bool isHighContrast(Appearance appearance);

// The appearance the desktop asks for: the XDG appearance portal's colour
// scheme when it answers, else the lightness of the application palette.
Appearance currentAppearance();
// Overrides what currentAppearance() answers (gallery, screenshots, tests).
void setAppearanceOverride(std::optional<Appearance> appearance);
// Whether animations should jump to their end: the desktop turned animations
// off (or the override says so).
bool reduceMotion();
void setReduceMotionOverride(std::optional<bool> reduce);

// A colour for each appearance; increased contrast falls back to light or
// dark when not given.
struct AppearanceColor {
    QColor light;
    QColor dark;
    std::optional<QColor> highContrastLight;
    std::optional<QColor> highContrastDark;

    QColor resolve(Appearance appearance) const;
};

namespace Palette {
QColor windowBackground(Appearance appearance);
QColor cardBackground(Appearance appearance);
QColor cardBorder(Appearance appearance);
QColor secondaryText(Appearance appearance);
QColor primaryText(Appearance appearance);
QColor statusGreen();
QColor statusBlue();
QColor statusRed();
QColor accentText(Appearance appearance);
QColor amberText(Appearance appearance);
QColor greenText(Appearance appearance);
QColor amber(Appearance appearance);
} // namespace Palette

QColor tint(SafetyLevel level, Appearance appearance);
QColor color(DisplayGroup group, Appearance appearance);

// "just now" under a minute (and for future dates), else a relative text
// such as "3 hours ago" or "yesterday".
std::string relativeTimeText(Date date, Date now);
// Weekday and time within six days back (and less than a day ahead), else
// day, month and time.
std::string shortDateTimeText(Date date, Date now);
enum class ShortDateForm { weekdayAndTime, dayMonthAndTime };
ShortDateForm shortDateForm(double elapsedSeconds);

} // namespace korvane::app
