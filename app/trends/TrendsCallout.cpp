#include "trends/TrendsCallout.h"

#include "components/Components.h"
#include "components/TextScale.h"
#include "components/Theme.h"
#include "trends/TrendsGlyphs.h"
#include "trends/TrendsPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

QLabel* calloutLabel(const std::string& text, double size, bool secondary,
                     std::optional<QFont::Weight> weight = std::nullopt)
{
    QLabel* label = plainLabel(text, size, weight);
    label->setWordWrap(true);
    if (secondary)
        setTextColor(label, Palette::secondaryText(currentAppearance()));
    return label;
}

QWidget* markerRow(const TrendsMarker& marker, bool isFirst)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(new TrendMarkerGlyph(marker), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(calloutLabel(marker.title, 12, false));
    if (marker.action)
        texts->addWidget(calloutLabel(*marker.action, 10, true));
    if (isFirst && marker.cause)
        texts->addWidget(calloutLabel(*marker.cause, 10, true));
    if (isFirst && marker.certainty) {
        QLabel* tag = calloutLabel(*marker.certainty, 10, true, QFont::DemiBold);
        tag->setWordWrap(false);
        tag->setObjectName("timeline.callout.certainty");
        texts->addWidget(tag, 0, Qt::AlignLeft);
    }
    line->addLayout(texts, 1);
    if (marker.change) {
        line->addSpacing(4);
        line->addWidget(calloutLabel(*marker.change, 12, false), 0, Qt::AlignTop | Qt::AlignRight);
    }
    return row;
}

} // namespace

TrendsCallout::TrendsCallout(const TimelineChartCard::Callout& callout,
                             const TimelineMetric& metric,
                             const std::optional<std::map<std::string, std::string>>& labels,
                             QWidget* parent)
    : QFrame(parent)
{
    setObjectName("timeline.callout");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedWidth(static_cast<int>(roundHalfAway(300 * TextScale::shared().factor())));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    const TextLocale locale = TextLocale::current();
    if (const auto* point = std::get_if<SeriesPoint>(&callout.content)) {
        const TrendsPage::CalloutLines lines =
            TrendsPage::scanCalloutLines(*point, metric, labels, locale);
        column->addWidget(calloutLabel(lines.date, 10, true, QFont::DemiBold));
        column->addWidget(calloutLabel(lines.value, 12, false));
        if (lines.systemData)
            column->addWidget(calloutLabel(*lines.systemData, 12, true));
        if (lines.note)
            column->addWidget(calloutLabel(*lines.note, 10, true));
    } else {
        const auto& markers = std::get<std::vector<TrendsMarker>>(callout.content);
        if (!markers.empty())
            column->addWidget(calloutLabel(
                TrendsPage::markersCalloutDate(markers.front().date, locale), 10, true,
                QFont::DemiBold));
        for (std::size_t i = 0; i < markers.size() && i < TrendsPage::calloutMarkerLines; ++i)
            column->addWidget(markerRow(markers[i], i == 0));
        if (auto more = TrendsPage::moreMarkersText(markers.size()))
            column->addWidget(calloutLabel(*more, 10, true));
    }
    adjustSize();
}

void TrendsCallout::paintEvent(QPaintEvent*)
{
    const Appearance appearance = currentAppearance();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 8, 8);
    painter.fillPath(shape, Palette::cardBackground(appearance));
    painter.setPen(QPen(Palette::cardBorder(appearance), 0.5));
    painter.drawPath(shape);
}

} // namespace korvane::app
