#pragma once

// The small drawings of the trends page: the clean-up disc and the event ring
// of the chart's markers, a marker's glyph in a line of text, the legend's
// line sample and a legend swatch with its caption. None is read by
// assistive technology: the events list and the chart's description carry
// the same facts.

#include "trends/TrendsPresentation.h"

#include <QColor>
#include <QPointF>
#include <QWidget>
#include <string>

class QPainter;

namespace korvane::app {

// The accent colour of the trends chart's own line and clean-up marks.
QColor trendsAccentColor();

// A disc of the accent colour with the white symbol, 20 across when
// emphasised else 16, on a ring of the card's colour 1.5 wider on each side.
void paintCleanupMarkerSymbol(QPainter& painter, QPointF centre, const std::string& symbol,
                              bool emphasized);
// A card-coloured circle with a ring: 11 across with a 2-wide accent ring
// when emphasised, else 8 across with a 1.5-wide secondary ring.
void paintEventMarkerSymbol(QPainter& painter, QPointF centre, bool emphasized);

// The glyph of a marker in a row of text: the clean-up disc, or the event's
// symbol in the secondary colour; always 18 wide.
class TrendMarkerGlyph : public QWidget {
public:
    explicit TrendMarkerGlyph(const TrendsMarker& marker, QWidget* parent = nullptr);
    void setMarker(const TrendsMarker& marker);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TrendsMarker::Kind m_kind;
    std::string m_symbol;
};

// A caption beside a sample: a line (solid or dashed), a clean-up disc or an
// event ring.
class LegendSwatch : public QWidget {
public:
    enum class Sample { line, dashedLine, cleanup, event, area };
    LegendSwatch(const std::string& text, Sample sample, const QColor& color,
                 QWidget* parent = nullptr);
};

// A plain holder that asks for `width` (a page's full column) while it can
// be narrower: the page's column takes the width of what it holds.
class FullWidthHolder : public QWidget {
public:
    explicit FullWidthHolder(int width, QWidget* parent = nullptr)
        : QWidget(parent), m_width(width)
    {
    }
    QSize sizeHint() const override { return {m_width, QWidget::sizeHint().height()}; }

private:
    int m_width;
};

// The standard empty state: a large symbol, a title and a description,
// centred in at least 300 of height.
QWidget* makeTrendsEmptyState(const std::string& symbol, const std::string& title,
                              const std::string& description, QWidget* parent = nullptr);

} // namespace korvane::app
