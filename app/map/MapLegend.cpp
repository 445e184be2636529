/*
 * Draws the colour swatches and their labels by hand, in one row or two depending on the width.
 * The size hint, the height for a width and the painting share the same item widths through
 * itemWidth and fitsOneRow, so the space asked of the layout matches what is drawn. A change to a
 * gap, the font size or the row break has to be kept in step across them.
 */
#include "map/MapLegend.h"

#include "components/QtText.h"
#include "components/TextScale.h"
#include "components/Theme.h"
#include "map/MapPalette.h"
#include "map/MapPresentation.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace korvane::app {

namespace {
constexpr double itemGap = 16;
constexpr double swatchGap = 4;
constexpr double rowGap = 4;

// Rounded to a whole number so that swatches keep an even size: a factor of 1.25 gives 17.5, which
// becomes 18.
double swatchSize()
{
    return roundHalfAway(14 * TextScale::shared().factor());
}
} // namespace

MapLegend::MapLegend(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("map.legend"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The flag is already false; the call is made for its other effect, giving the legend its
    // first accessible name.
    setShowsUnmeasured(false);
    // Item widths and row height depend on the text scale, so the layout has to ask for the size
    // again when it changes.
    connect(&TextScale::shared(), &TextScale::factorChanged, this, [this] { updateGeometry(); });
}

void MapLegend::setShowsUnmeasured(bool shows)
{
    m_showsUnmeasured = shows;
    // The labels are painted, not child widgets, so a screen reader gets them as one name joined
    // by commas.
    std::string names;
    for (const auto& item : mapLegendItems(shows))
        names += (names.empty() ? "" : ", ") + item.label;
    setAccessibleName(qt(names));
    updateGeometry();
    update();
}

// The index must be below the number of items for the current flag; it is not checked.
double MapLegend::itemWidth(std::size_t index) const
{
    const auto items = mapLegendItems(m_showsUnmeasured);
    const QFontMetricsF metrics(TextScale::font(10));
    return swatchSize() + swatchGap + metrics.horizontalAdvance(qt(items[index].label));
}

bool MapLegend::fitsOneRow(int width) const
{
    const auto count = mapLegendItems(m_showsUnmeasured).size();
    double total = 0;
    for (std::size_t i = 0; i < count; ++i)
        total += itemWidth(i) + (i > 0 ? itemGap : 0);
    return total <= width;
}

QSize MapLegend::sizeHint() const
{
    const auto count = mapLegendItems(m_showsUnmeasured).size();
    double total = 0;
    for (std::size_t i = 0; i < count; ++i)
        total += itemWidth(i) + (i > 0 ? itemGap : 0);
    // The width is rounded up before it is used for the height. A total of 241.3 becomes 242,
    // which passes fitsOneRow; rounded down to 241 it would ask for two rows.
    return QSize(int(std::ceil(total)), heightForWidth(int(std::ceil(total))));
}

int MapLegend::heightForWidth(int width) const
{
    const double line = std::max(swatchSize(), QFontMetricsF(TextScale::font(10)).height());
    // The taller of swatch and text sets the line. With a line of 18, one row needs 18 and two
    // rows need 2 * 18 + 4 = 40.
    return int(std::ceil(fitsOneRow(width) ? line : 2 * line + rowGap));
}

void MapLegend::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = currentAppearance();
    const auto items = mapLegendItems(m_showsUnmeasured);
    const QFont font = TextScale::font(10);
    const QFontMetricsF metrics(font);
    const double swatch = swatchSize();
    const double line = std::max(swatch, metrics.height());
    const bool oneRow = fitsOneRow(width());
    double x = 0;
    double y = 0;
    painter.setFont(font);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The second row starts with the fifth item, at the left edge and without a leading gap.
        // On a single row that item is spaced like the others.
        if (!oneRow && i == 4) {
            x = 0;
            y += line + rowGap;
        } else if (i > 0) {
            x += itemGap;
        }
        // Centres the swatch in the line: a swatch of 14 in a line of 20 starts 3 below the top.
        const QRectF square(x, y + (line - swatch) / 2, swatch, swatch);
        QPainterPath shape;
        shape.addRoundedRect(square, 3, 3);
        painter.fillPath(shape, mapColorValue(items[i].color, appearance));
        if (items[i].hatched)
            drawHatching(painter, square, shape, 6, 0.18);
        // The border is stroked after the fill and the hatching so that it lies over both.
        painter.strokePath(shape, QPen(Palette::cardBorder(appearance), 1));
        x += swatch + swatchGap;
        painter.setPen(Palette::secondaryText(appearance));
        const double textWidth = metrics.horizontalAdvance(qt(items[i].label));
        // One extra unit of width keeps rounding from clipping the last letter; x still advances
        // by the measured width.
        painter.drawText(QRectF(x, y, textWidth + 1, line), Qt::AlignLeft | Qt::AlignVCenter,
                         qt(items[i].label));
        x += textWidth;
    }
}

} // namespace korvane::app
