#include "trends/TrendsGlyphs.h"

#include "components/ComponentRules.h"
#include "components/Components.h"
#include "components/QtText.h"
#include "components/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

class SwatchSample : public QWidget {
public:
    SwatchSample(LegendSwatch::Sample sample, QColor color, QWidget* parent)
        : QWidget(parent), m_sample(sample), m_color(std::move(color))
    {
        const bool line = sample == LegendSwatch::Sample::line ||
                          sample == LegendSwatch::Sample::dashedLine;
        setFixedSize(line                                    ? QSize(16, 2)
                     : sample == LegendSwatch::Sample::area ? QSize(10, 10)
                                                             : QSize(20, 20));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        switch (m_sample) {
        case LegendSwatch::Sample::line:
        case LegendSwatch::Sample::dashedLine: {
            QPen pen(m_color, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            if (m_sample == LegendSwatch::Sample::dashedLine)
                pen.setDashPattern({1.5, 1.0}); // 3 on, 2 off at a width of 2
            painter.setPen(pen);
            painter.drawLine(QPointF(0, 1), QPointF(16, 1));
            break;
        }
        case LegendSwatch::Sample::cleanup:
            paintCleanupMarkerSymbol(painter, QPointF(10, 10), "trash", false);
            break;
        case LegendSwatch::Sample::event:
            paintEventMarkerSymbol(painter, QPointF(10, 10), false);
            break;
        case LegendSwatch::Sample::area:
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_color);
            painter.drawRoundedRect(QRectF(0, 0, 10, 10), 2, 2);
            break;
        }
    }

private:
    LegendSwatch::Sample m_sample;
    QColor m_color;
};

} // namespace

QColor trendsAccentColor()
{
    return Palette::accentText(currentAppearance());
}

void paintCleanupMarkerSymbol(QPainter& painter, QPointF centre, const std::string& symbol,
                              bool emphasized)
{
    const Appearance appearance = currentAppearance();
    const double d = emphasized ? 20 : 16;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::cardBackground(appearance));
    painter.drawEllipse(centre, (d + 3) / 2, (d + 3) / 2);
    painter.setBrush(trendsAccentColor());
    painter.drawEllipse(centre, d / 2, d / 2);
    QFont font = painter.font();
    font.setPointSizeF(d / 2);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(centre.x() - d / 2, centre.y() - d / 2, d, d), Qt::AlignCenter,
                     qt(symbolGlyph(symbol)));
    painter.restore();
}

void paintEventMarkerSymbol(QPainter& painter, QPointF centre, bool emphasized)
{
    const Appearance appearance = currentAppearance();
    const double d = emphasized ? 11 : 8;
    const double ring = emphasized ? 2 : 1.5;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Palette::cardBackground(appearance));
    painter.setPen(QPen(emphasized ? trendsAccentColor() : Palette::secondaryText(appearance),
                        ring));
    // The ring lies along the inside of the circle's edge.
    const double r = (d - ring) / 2;
    painter.drawEllipse(centre, r, r);
    painter.restore();
}

TrendMarkerGlyph::TrendMarkerGlyph(const TrendsMarker& marker, QWidget* parent)
    : QWidget(parent), m_kind(marker.kind), m_symbol(marker.symbol)
{
    setFixedWidth(18);
    setMinimumHeight(20);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TrendMarkerGlyph::setMarker(const TrendsMarker& marker)
{
    if (marker.kind == m_kind && marker.symbol == m_symbol)
        return;
    m_kind = marker.kind;
    m_symbol = marker.symbol;
    update();
}

QSize TrendMarkerGlyph::sizeHint() const
{
    return {18, 20};
}

void TrendMarkerGlyph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPointF centre(width() / 2.0, height() / 2.0);
    if (m_kind == TrendsMarker::Kind::cleanup) {
        paintCleanupMarkerSymbol(painter, centre, m_symbol, false);
        return;
    }
    if (m_symbol.empty())
        return;
    painter.setPen(Palette::secondaryText(currentAppearance()));
    painter.drawText(rect(), Qt::AlignCenter, qt(symbolGlyph(m_symbol)));
}

LegendSwatch::LegendSwatch(const std::string& text, Sample sample, const QColor& color,
                           QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new SwatchSample(sample, color, this), 0, Qt::AlignVCenter);
    QLabel* caption = plainLabel(text, 10);
    setTextColor(caption, Palette::secondaryText(currentAppearance()));
    row->addWidget(caption, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QWidget* makeTrendsEmptyState(const std::string& symbol, const std::string& title,
                              const std::string& description, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName("timeline.empty");
    box->setMinimumHeight(300);
    auto* column = new QVBoxLayout(box);
    column->setSpacing(8);
    column->addStretch(1);
    QLabel* glyph = plainLabel(symbolGlyph(symbol), 40);
    setTextColor(glyph, Palette::secondaryText(currentAppearance()));
    glyph->setAlignment(Qt::AlignCenter);
    column->addWidget(glyph);
    QLabel* heading = plainLabel(title, 17, QFont::DemiBold);
    heading->setObjectName("timeline.empty.title");
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    column->addWidget(heading);
    QLabel* text = plainLabel(description, 13);
    text->setObjectName("timeline.empty.description");
    setTextColor(text, Palette::secondaryText(currentAppearance()));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch(1);
    return box;
}

} // namespace korvane::app
