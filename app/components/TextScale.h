#pragma once

// The user's text size. Kept free of the kit's headers: the meta-object
// compiler reads this file.

#include <QFont>
#include <QObject>
#include <optional>

namespace korvane::app {

enum class TextSize { standard, large, larger, largest };

// Rounds to the nearest whole number, halves away from zero.
double roundHalfAway(double value);

// The user's text size as one shared factor. Widgets that size text connect to
// factorChanged and lay themselves out again.
class TextScale : public QObject {
    Q_OBJECT
public:
    static TextScale& shared();

    double factor() const { return m_factor; }
    // Stores the factor; notifies only when it differs (NaN on either side
    // counts as different).
    void setFactor(double factor);
    // Writes the factor of `size`.
    void apply(TextSize size);

    static double factorOf(TextSize size);
    // The nearest half point of base × factor.
    static double pointSize(double base, double factor);
    // The font point size that shows `designPoints` logical pixels on the
    // primary screen, half points included.
    static double fontPointSize(double designPoints);
    // The system font at the scaled size of `base` (half points kept), with
    // the weight when given.
    static QFont font(double base, std::optional<QFont::Weight> weight = std::nullopt);
    // A whole-point size: base × factor rounded half away from zero (headline
    // numbers and the ring's centre use this instead of the half-point rule).
    static int wholePointSize(double base, double factor);

signals:
    void factorChanged(double factor);

private:
    double m_factor = 1.0;
};

} // namespace korvane::app
