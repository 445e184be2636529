#include "components/Theme.h"

#include "components/DesktopAppearance.h"

#include "support/Localized.h"
#include "support/TextLocale.h"

#include <QApplication>
#include <QDateTime>
#include <QFontDatabase>
#include <QLocale>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <cmath>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

namespace korvane::app {

double roundHalfAway(double value)
{
    return std::round(value); // std::round rounds halves away from zero
}

TextScale& TextScale::shared()
{
    static TextScale* instance = new TextScale;
    return *instance;
}

void TextScale::setFactor(double factor)
{
    const bool changed = std::isnan(factor) || std::isnan(m_factor) || factor != m_factor;
    m_factor = factor;
    if (changed)
        emit factorChanged(factor);
}

void TextScale::apply(TextSize size)
{
    setFactor(factorOf(size));
}

double TextScale::factorOf(TextSize size)
{
    switch (size) {
    case TextSize::standard:
        return 1.0;
    case TextSize::large:
        return 1.15;
    case TextSize::larger:
        return 1.3;
    case TextSize::largest:
        return 1.5;
    }
    return 1.0;
}

double TextScale::pointSize(double base, double factor)
{
    return roundHalfAway(base * factor * 2.0) / 2.0;
}

int TextScale::wholePointSize(double base, double factor)
{
    return static_cast<int>(roundHalfAway(base * factor));
}

double TextScale::fontPointSize(double designPoints)
{
    // A design point is a logical pixel. A pixel size is whole, which would
    // lose the half points; a point size is a real number.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return designPoints * 72.0 / (dpi > 0 ? dpi : 96.0);
}

QFont TextScale::font(double base, std::optional<QFont::Weight> weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(fontPointSize(pointSize(base, shared().factor())));
    if (weight)
        font.setWeight(*weight);
    return font;
}

bool isDark(Appearance a)
{
    return a == Appearance::dark || a == Appearance::highContrastDark;
}
bool isHighContrast(Appearance a)
{
    return a == Appearance::highContrastLight || a == Appearance::highContrastDark;
}

namespace {
std::optional<Appearance> g_appearanceOverride;
std::optional<bool> g_reduceMotionOverride;
} // namespace

Appearance currentAppearance()
{
    if (g_appearanceOverride)
        return *g_appearanceOverride;
    const std::optional<int> scheme = DesktopAppearance::shared().colorScheme();
    if (scheme == 1)
        return Appearance::dark;
    if (scheme == 2)
        return Appearance::light;
    if (qApp) {
        const QColor window = QApplication::palette().color(QPalette::Window);
        return window.lightnessF() < 0.5 ? Appearance::dark : Appearance::light;
    }
    return Appearance::light;
}

void setAppearanceOverride(std::optional<Appearance> appearance)
{
    g_appearanceOverride = appearance;
}

bool motionReduced(std::optional<bool> desktopAnimates, bool styleAnimates)
{
    return desktopAnimates ? !*desktopAnimates : !styleAnimates;
}

bool reduceMotion()
{
    if (g_reduceMotionOverride)
        return *g_reduceMotionOverride;
    // Asked once per run, as the colour scheme is.
    const std::optional<bool> desktopAnimates = DesktopAppearance::shared().animationsEnabled();
    const bool styleAnimates =
        qApp && (QApplication::isEffectEnabled(Qt::UI_AnimateCombo) ||
                 qApp->style()->styleHint(QStyle::SH_Widget_Animation_Duration) != 0);
    return motionReduced(desktopAnimates, styleAnimates);
}

void setReduceMotionOverride(std::optional<bool> reduce)
{
    g_reduceMotionOverride = reduce;
}

QColor AppearanceColor::resolve(Appearance appearance) const
{
    switch (appearance) {
    case Appearance::light:
        return light;
    case Appearance::dark:
        return dark;
    case Appearance::highContrastLight:
        return highContrastLight.value_or(light);
    case Appearance::highContrastDark:
        return highContrastDark.value_or(dark);
    }
    return light;
}

namespace {
QColor rgb(double r, double g, double b, double a = 1.0)
{
    return QColor::fromRgbF(r, g, b, a);
}
QColor white(double level, double a = 1.0)
{
    return QColor::fromRgbF(level, level, level, a);
}
} // namespace

namespace Palette {
// The increased-contrast forms stand in for the desktop's own window, control
// and separator colours.
QColor windowBackground(Appearance a)
{
    return AppearanceColor{rgb(0.953, 0.957, 0.969), rgb(0.067, 0.075, 0.094),
                           rgb(0.93, 0.93, 0.93), rgb(0.12, 0.12, 0.12)}
        .resolve(a);
}
QColor cardBackground(Appearance a)
{
    return AppearanceColor{white(1.0), rgb(0.11, 0.125, 0.165), white(1.0), white(0.0)}.resolve(a);
}
QColor cardBorder(Appearance a)
{
    return AppearanceColor{white(0.0, 0.16), rgb(0.255, 0.29, 0.345), white(0.0, 0.5),
                           white(1.0, 0.5)}
        .resolve(a);
}
QColor secondaryText(Appearance a)
{
    switch (a) {
    case Appearance::dark:
        return rgb(0.616, 0.651, 0.722);
    case Appearance::highContrastDark:
        return white(1.0, 0.75);
    default:
        return white(0.0, 0.64);
    }
}
QColor primaryText(Appearance a)
{
    return isDark(a) ? white(1.0, 0.85) : white(0.0, 0.85);
}
QColor statusGreen()
{
    return rgb(0.204, 0.78, 0.349);
}
QColor statusBlue()
{
    return rgb(0.0, 0.478, 1.0);
}
QColor statusRed()
{
    return rgb(1.0, 0.231, 0.188);
}
QColor accentText(Appearance a)
{
    return AppearanceColor{rgb(0.0, 0.36, 0.80), rgb(0.40, 0.66, 1.0)}.resolve(a);
}
QColor amberText(Appearance a)
{
    return AppearanceColor{rgb(0.60, 0.36, 0.0), rgb(1.0, 0.75, 0.30)}.resolve(a);
}
QColor greenText(Appearance a)
{
    return AppearanceColor{rgb(0.09, 0.50, 0.20), rgb(0.40, 0.85, 0.50)}.resolve(a);
}
QColor amber(Appearance a)
{
    return AppearanceColor{rgb(1.0, 0.70, 0.0), rgb(1.0, 0.76, 0.20)}.resolve(a);
}
} // namespace Palette

QColor tint(SafetyLevel level, Appearance a)
{
    switch (level) {
    case SafetyLevel::safe:
        return Palette::greenText(a);
    case SafetyLevel::recoverable:
        return Palette::accentText(a);
    case SafetyLevel::review:
        return Palette::amberText(a);
    case SafetyLevel::protected_:
        return Palette::secondaryText(a);
    case SafetyLevel::guided:
        return Palette::statusBlue();
    case SafetyLevel::unknown:
        return Palette::amberText(a);
    }
    return Palette::secondaryText(a);
}

QColor color(DisplayGroup group, Appearance a)
{
    const auto pick = [&](QColor light, QColor dark) { return isDark(a) ? dark : light; };
    switch (group) {
    case DisplayGroup::appleIntelligence:
        return pick(rgb(0.36, 0.35, 0.78), rgb(0.55, 0.54, 0.95));
    case DisplayGroup::developer:
        return pick(rgb(0.06, 0.49, 0.55), rgb(0.25, 0.72, 0.78));
    case DisplayGroup::virtualMachines:
        return pick(rgb(0.55, 0.36, 0.70), rgb(0.72, 0.55, 0.88));
    case DisplayGroup::systemData:
        return pick(rgb(0.22, 0.47, 0.80), rgb(0.42, 0.64, 0.95));
    case DisplayGroup::personal:
        return pick(rgb(0.62, 0.50, 0.40), rgb(0.78, 0.66, 0.55));
    case DisplayGroup::unclassified:
        return pick(white(0.78), white(0.36));
    }
    return white(0.5);
}

std::int64_t easedCount(std::int64_t from, std::int64_t to, double progress)
{
    if (progress >= 1.0)
        return to;
    if (!(progress > 0.0))
        return from;
    const double remaining = 1.0 - progress;
    const double eased = 1.0 - remaining * remaining * remaining;
    const double distance = static_cast<double>(to) - static_cast<double>(from);
    return from + static_cast<std::int64_t>(roundHalfAway(distance * eased));
}

ShortDateForm shortDateForm(double elapsed)
{
    return (elapsed > -86'400 && elapsed < 518'400) ? ShortDateForm::weekdayAndTime
                                                    : ShortDateForm::dayMonthAndTime;
}

std::string relativeTimeText(Date date, Date now)
{
    const double elapsed = now.secondsSince(date);
    if (elapsed < 60)
        return localized("just now", "When something happened, less than a minute ago");
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(TextLocale::current().localeIdentifier.c_str());
    icu::RelativeDateTimeFormatter formatter(locale, nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    struct Step {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    static constexpr Step steps[] = {
        {31'536'000, UDAT_REL_UNIT_YEAR}, {2'592'000, UDAT_REL_UNIT_MONTH},
        {604'800, UDAT_REL_UNIT_WEEK},    {86'400, UDAT_REL_UNIT_DAY},
        {3'600, UDAT_REL_UNIT_HOUR},      {60, UDAT_REL_UNIT_MINUTE}};
    const Step* step = &steps[5];
    for (const Step& s : steps)
        if (elapsed >= s.seconds) {
            step = &s;
            break;
        }
    icu::UnicodeString text;
    formatter.format(-std::floor(elapsed / step->seconds), step->unit, text, status);
    if (U_FAILURE(status))
        return localized("just now", "When something happened, less than a minute ago");
    std::string out;
    return text.toUTF8String(out);
}

std::string shortDateTimeText(Date date, Date now)
{
    const QDateTime when =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date.secondsSince1970 * 1000.0));
    const QLocale locale(QString::fromStdString(TextLocale::current().localeIdentifier));
    const QString time = locale.toString(when.time(), QLocale::ShortFormat);
    const QString day = shortDateForm(now.secondsSince(date)) == ShortDateForm::weekdayAndTime
                            ? locale.toString(when.date(), "ddd")
                            : locale.toString(when.date(), "d MMM");
    return (day + ' ' + time).toStdString();
}

} // namespace korvane::app
