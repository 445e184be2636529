#include "trends/TrendMarkerList.h"

#include "components/Components.h"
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

TrendMarkerList::TrendMarkerList(std::vector<TrendsMarker> markers, Date now,
                                 const std::string& search,
                                 std::optional<std::string> selectedMarkerID,
                                 std::function<void(std::optional<std::string>)> select,
                                 QWidget* parent)
    : QWidget(parent)
    , m_markers(std::move(markers))
    , m_selected(std::move(selectedMarkerID))
    , m_select(std::move(select))
{
    setObjectName("timeline.markers");
    const Appearance appearance = currentAppearance();
    const QColor secondary = Palette::secondaryText(appearance);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* section = new GroupedSection(
        localized("Events on the chart", "Storage Trends: the section listing the markers"),
        std::nullopt,
        localized("Every event marked on the chart, newest first. Select one to show it on the "
                  "chart. Cleanups say what Korvane moved; the line shows what this Mac "
                  "measured, which other apps and macOS change too.",
                  "Storage Trends: explains the list of markers"),
        std::nullopt);
    column->addWidget(section);

    if (m_markers.empty()) {
        QLabel* empty = plainLabel(TrendsPage::eventsEmptyText(search), 13);
        empty->setObjectName("timeline.markers.empty");
        empty->setWordWrap(true);
        setTextColor(empty, secondary);
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(empty);
        section->addRow(row);
        return;
    }

    const TextLocale locale = TextLocale::current();
    const double factor = TextScale::shared().factor();
    const int dateWidth =
        static_cast<int>(TrendsPage::dateColumnWidth(m_markers, now, factor, locale));
    for (const TrendsMarker& marker : m_markers) {
        auto* content = new QWidget;
        auto* line = new QHBoxLayout(content);
        line->setContentsMargins(16, 10, 16, 10);
        line->setSpacing(12);
        QLabel* date = plainLabel(TrendsPage::markerDateText(marker.date, now, locale), 12);
        setTextColor(date, secondary);
        date->setFixedWidth(dateWidth);
        line->addWidget(date, 0, Qt::AlignTop);
        line->addWidget(new TrendMarkerGlyph(marker), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* title = plainLabel(marker.title, 13);
        title->setWordWrap(true);
        title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2); // two lines at most
        texts->addWidget(title);
        if (marker.action) {
            QLabel* action = plainLabel(*marker.action, 12);
            action->setWordWrap(true);
            setTextColor(action, secondary);
            texts->addWidget(action);
        }
        line->addLayout(texts, 1);
        if (marker.change) {
            QLabel* change = plainLabel(*marker.change, 13);
            setTextColor(change, secondary);
            line->addWidget(change, 0, Qt::AlignTop | Qt::AlignRight);
        }
        auto* button = new RowButton(content);
        button->setObjectName("timeline.marker");
        button->setCheckable(true);
        button->setAccessibleName(qt(marker.spoken));
        button->setAccessibleDescription(
            qt(localized("Shows it on the chart", "Storage Trends: hint of a marker row")));
        const std::string id = marker.id;
        QObject::connect(button, &QAbstractButton::clicked, this, [this, id] {
            const std::optional<std::string> next =
                m_selected == id ? std::nullopt : std::optional<std::string>(id);
            setSelectedMarkerID(next);
            if (m_select)
                m_select(next);
        });
        m_rows.push_back(button);
        section->addRow(button);
    }
    setSelectedMarkerID(m_selected);
}

void TrendMarkerList::setSelectedMarkerID(std::optional<std::string> id)
{
    m_selected = std::move(id);
    QColor tint = Palette::accentText(currentAppearance());
    tint.setAlphaF(0.1);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const bool selected = m_selected == m_markers[i].id;
        QAbstractButton* row = m_rows[i];
        const QSignalBlocker quiet(row);
        row->setChecked(selected);
        row->setAutoFillBackground(selected);
        QPalette palette = row->palette();
        palette.setColor(QPalette::Window, selected ? tint : QColor(Qt::transparent));
        row->setPalette(palette);
    }
}

} // namespace korvane::app
