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
// scheme once it has answered (DesktopAppearance), else the lightness of the
// application palette.
Appearance currentAppearance();
// Overrides what currentAppearance() answers (gallery, screenshots, tests).
void setAppearanceOverride(std::optional<Appearance> appearance);
// Whether animations should jump to their end (the design's Reduce Motion):
// the override when set; else what the desktop says of its animations (GNOME's
// enable-animations through the settings portal, DesktopAppearance) once it has
// said it, else whether the application style animates its widgets.
bool reduceMotion();
// The rule reduceMotion() applies: the desktop's answer when it gave one,
// else the style's.
bool motionReduced(std::optional<bool> desktopAnimates, bool styleAnimates);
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

// The value shown at `progress` (0 to 1) of an ease-out cubic count from
// `from` to `to`: `from` at 0 or less (or not a number), `to` at 1 or more,
// else from + (to − from) × (1 − (1 − progress)³), to the nearest byte.
std::int64_t easedCount(std::int64_t from, std::int64_t to, double progress);

// "just now" under a minute (and for future dates), else a relative text
// such as "3 hours ago" or "yesterday".
std::string relativeTimeText(Date date, Date now);
// Weekday and time within six days back (and less than a day ahead), else
// day, month and time.
std::string shortDateTimeText(Date date, Date now);
enum class ShortDateForm { weekdayAndTime, dayMonthAndTime };
ShortDateForm shortDateForm(double elapsedSeconds);

} // namespace korvane::app
