#include "trends/TrendMarkerList.h"

#include "components/Components.h"
#include "components/ModelRows.h"
#include "components/QtText.h"
#include "components/RowButton.h"
#include "components/TextScale.h"
#include "components/Theme.h"
#include "support/Localized.h"
#include "trends/TrendsGlyphs.h"
#include "trends/TrendsPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

// One marker's row: its date, glyph, title, action and change, filled in by
// show() each time the marker changes.
class MarkerRow : public RowButton {
public:
    static MarkerRow* make()
    {
        auto* content = new QWidget;
        return new MarkerRow(content);
    }

    void showMarker(const TrendsMarker& marker, Date now, int dateWidth, const TextLocale& locale)
    {
        m_id = marker.id;
        m_date->setText(qt(TrendsPage::markerDateText(marker.date, now, locale)));
        m_date->setFixedWidth(dateWidth);
        m_glyph->setMarker(marker);
        m_title->setText(qt(marker.title));
        m_action->setText(marker.action ? qt(*marker.action) : QString());
        m_action->setVisible(marker.action.has_value());
        m_change->setText(marker.change ? qt(*marker.change) : QString());
        m_change->setVisible(marker.change.has_value());
        setAccessibleName(qt(marker.spoken));
    }
    const std::string& markerID() const { return m_id; }

private:
    explicit MarkerRow(QWidget* content)
        : RowButton(content)
    {
        const QColor secondary = Palette::secondaryText(currentAppearance());
        auto* line = new QHBoxLayout(content);
        line->setContentsMargins(16, 10, 16, 10);
        line->setSpacing(12);
        m_date = plainLabel({}, 12, std::nullopt, content);
        setTextColor(m_date, secondary);
        line->addWidget(m_date, 0, Qt::AlignTop);
        m_glyph = new TrendMarkerGlyph(TrendsMarker{}, content);
        line->addWidget(m_glyph, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_title = plainLabel({}, 13, std::nullopt, content);
        m_title->setWordWrap(true);
        m_title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_title->setMaximumHeight(m_title->fontMetrics().lineSpacing() * 2 + 2); // two lines at most
        texts->addWidget(m_title);
        m_action = plainLabel({}, 12, std::nullopt, content);
        m_action->setWordWrap(true);
        setTextColor(m_action, secondary);
        texts->addWidget(m_action);
        line->addLayout(texts, 1);
        m_change = plainLabel({}, 13, std::nullopt, content);
        setTextColor(m_change, secondary);
        line->addWidget(m_change, 0, Qt::AlignTop | Qt::AlignRight);
        setObjectName("timeline.marker");
        setCheckable(true);
        setAccessibleDescription(
            qt(localized("Shows it on the chart", "Storage Trends: hint of a marker row")));
    }

    std::string m_id;
    QLabel* m_date;
    TrendMarkerGlyph* m_glyph;
    QLabel* m_title;
    QLabel* m_action;
    QLabel* m_change;
};

} // namespace

TrendMarkerList::TrendMarkerList(std::function<void(std::optional<std::string>)> select,
                                 QWidget* parent)
    : QWidget(parent)
    , m_markers([](const TrendsMarker& marker) { return marker.id; })
    , m_select(std::move(select))
{
    setObjectName("timeline.markers");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_section = new GroupedSection(
        localized("Events on the chart", "Storage Trends: the section listing the markers"),
        std::nullopt,
        localized("Every event marked on the chart, newest first. Select one to show it on the "
                  "chart. Cleanups say what Korvane moved; the line shows what this Mac "
                  "measured, which other apps and macOS change too.",
                  "Storage Trends: explains the list of markers"),
        std::nullopt, nullptr, this);
    column->addWidget(m_section);

    m_emptyRow = new QWidget;
    auto* emptyLine = new QHBoxLayout(m_emptyRow);
    emptyLine->setContentsMargins(16, 16, 16, 16);
    m_empty = plainLabel({}, 13, std::nullopt, m_emptyRow);
    m_empty->setObjectName("timeline.markers.empty");
    m_empty->setWordWrap(true);
    setTextColor(m_empty, Palette::secondaryText(currentAppearance()));
    emptyLine->addWidget(m_empty);
    m_section->addRow(m_emptyRow);

    m_rows = new ModelRows(
        m_markers, ModelRows::Host::section(*m_section, 16, 1),
        [this](int) {
            MarkerRow* row = MarkerRow::make();
            QObject::connect(row, &QAbstractButton::clicked, this, [this, row] {
                const std::string id = row->markerID();
                const std::optional<std::string> next =
                    m_selected == id ? std::nullopt : std::optional<std::string>(id);
                setSelectedMarkerID(next);
                if (m_select)
                    m_select(next);
            });
            return row;
        },
        [this](QWidget* row, int index) { showRow(row, index); }, this);
}

void TrendMarkerList::showRow(QWidget* row, int index)
{
    static_cast<MarkerRow*>(row)->showMarker(m_markers.at(index), m_now, m_dateWidth,
                                       TextLocale::current());
}

void TrendMarkerList::setMarkers(std::vector<TrendsMarker> markers, Date now,
                                 const std::string& search)
{
    const TextLocale locale = TextLocale::current();
    const int dateWidth = static_cast<int>(
        TrendsPage::dateColumnWidth(markers, now, TextScale::shared().factor(), locale));
    const bool redate = dateWidth != m_dateWidth || !(now == m_now);
    m_now = now;
    m_dateWidth = dateWidth;
    m_empty->setText(qt(TrendsPage::eventsEmptyText(search)));
    m_emptyRow->setVisible(markers.empty());
    m_markers.setItems(std::move(markers));
    // A new column width or a new day moves every date, not only the changed rows'.
    if (redate)
        for (int index = 0; index < m_rows->count(); ++index)
            showRow(m_rows->widget(index), index);
    setSelectedMarkerID(m_selected);
}

std::vector<QAbstractButton*> TrendMarkerList::rows() const
{
    std::vector<QAbstractButton*> out;
    for (int index = 0; index < m_rows->count(); ++index)
        out.push_back(static_cast<QAbstractButton*>(m_rows->widget(index)));
    return out;
}

void TrendMarkerList::setSelectedMarkerID(std::optional<std::string> id)
{
    m_selected = std::move(id);
    QColor tint = Palette::accentText(currentAppearance());
    tint.setAlphaF(0.1);
    for (int index = 0; index < m_rows->count(); ++index) {
        auto* row = static_cast<MarkerRow*>(m_rows->widget(index));
        const bool selected = m_selected == row->markerID();
        const QSignalBlocker quiet(row);
        row->setChecked(selected);
        row->setAutoFillBackground(selected);
        QPalette palette = row->palette();
        palette.setColor(QPalette::Window, selected ? tint : QColor(Qt::transparent));
        row->setPalette(palette);
    }
}

} // namespace korvane::app
