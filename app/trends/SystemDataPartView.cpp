#include "trends/SystemDataPartView.h"

#include "components/Components.h"
#include "components/QtText.h"
#include "components/StorageCharts.h"
#include "components/TextScale.h"
#include "components/Theme.h"
#include "history/HistoryDates.h"
#include "model/AppModel.h"
#include "support/EnumText.h"
#include "support/Localized.h"
#include "support/NumberText.h"
#include "text/ByteFormat.h"
#include "trends/SystemDataInputs.h"
#include "trends/SystemDataView.h"
#include "trends/TrendsGlyphs.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QVBoxLayout>

#include <cmath>

namespace korvane::app {

namespace {

namespace sd = SystemDataPresentation;

constexpr double secondsPerDay = 86'400;


QColor partLineColor(sd::PartID id)
{
    const Appearance appearance = currentAppearance();
    if (id == sd::PartID::notExplained)
        return ungroupedPartColor(appearance);
    return isDark(appearance) ? QColor::fromRgbF(0.42f, 0.64f, 0.95f)
                              : QColor::fromRgbF(0.22f, 0.47f, 0.80f);
}

// The part's size over the last 30 days: a line through the points, a mark
// every 7 days along the bottom and sizes in GB at the side.
QWidget* makePartChart(const sd::PartPage& page)
{
    const Appearance appearance = currentAppearance();
    const QColor secondary = Palette::secondaryText(appearance);
    QColor grid = Palette::cardBorder(appearance);
    grid.setAlphaF(grid.alphaF() * 0.5f);
    const QFont axisFont = TextScale::font(10);

    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    auto* line = new QLineSeries;
    QPen pen(partLineColor(page.line.id), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    line->setPen(pen);
    // Days since the first point, so the axis values stay small.
    const Date origin = page.points.front().date;
    const auto day = [&](Date date) { return date.secondsSince(origin) / secondsPerDay; };
    for (const sd::PartPage::Point& point : page.points)
        line->append(day(point.date), point.gigabytes);
    chart->addSeries(line);

    const double last = std::max(day(page.points.back().date), 1.0);
    auto* xAxis = new QCategoryAxis;
    xAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    xAxis->setRange(0, last);
    xAxis->setStartValue(0);
    for (double mark = 0; mark <= last; mark += 7)
        xAxis->append(qt(HistoryDates::withSkeleton(origin.addingSeconds(mark * secondsPerDay), "dMMM")),
                      mark);
    const auto [low, high] = sd::chartRange(page.points);
    auto* yAxis = new QCategoryAxis;
    yAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    yAxis->setRange(low, high);
    yAxis->setStartValue(low);
    QString previous;
    for (int i = 0; i <= 3; ++i) {
        const double value = low + (high - low) * i / 3;
        const QString label = qt(localized("%@ GB", "A size in gigabytes on a chart's axis",
                                           {NumberText::decimal(value, 1, TextLocale::current())}));
        if (label != previous) // category labels must differ
            yAxis->append(label, value);
        previous = label;
    }
    for (QCategoryAxis* axis : {xAxis, yAxis}) {
        axis->setLabelsFont(axisFont);
        axis->setLabelsColor(secondary);
        axis->setGridLineColor(grid);
        axis->setLinePenColor(grid);
    }
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
    line->attachAxis(xAxis);
    line->attachAxis(yAxis);

    auto* view = new QChartView(chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setStyleSheet("background: transparent");
    view->setFrameShape(QFrame::NoFrame);
    view->setFixedHeight(140);
    view->setObjectName("systemData.part.chart");
    const auto bytes = [](double gigabytes) {
        return ByteFormat::string(static_cast<std::int64_t>(std::llround(gigabytes * 1e9)));
    };
    view->setAccessibleName(qt(localized("Last 30 days: from %@ to %@.",
                                         "Accessibility: a part's chart; the first and last size",
                                         {bytes(page.points.front().gigabytes),
                                          bytes(page.points.back().gigabytes)})));
    return view;
}

} // namespace

SystemDataPartView::SystemDataPartView(AppModel& model, std::string partID, QWidget* parent)
    : QWidget(parent), m_model(model), m_partID(std::move(partID))
{
    setObjectName("systemData.part");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new Page(780, 24);
    outer->addWidget(page);
    auto* holder = new FullWidthHolder(780);
    m_content = new QVBoxLayout(holder);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(24);
    page->content()->addWidget(holder);
    page->content()->addStretch(1);
    for (auto changed : {&AppModel::snapshotsChanged, &AppModel::latestScanChanged,
                         &AppModel::planChanged, &AppModel::findingsChanged})
        connect(&m_model, changed, this, [this] { refresh(); });
    refresh();
}

void SystemDataPartView::refresh()
{
    while (QLayoutItem* item = m_content->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const auto id = enumFromRawValue<sd::PartID>(m_partID);
    m_page = id ? SystemDataInputs::partPage(m_model, *id) : std::nullopt;
    if (!m_page) {
        m_content->addWidget(makeTrendsEmptyState(
            "internaldrive", localized("Nothing to show yet", "System Data: before any scan"),
            localized("Scan your Mac to see what's in System Data.",
                      "System Data: before any scan")));
        return;
    }
    const sd::PartPage& shown = *m_page;
    auto* card = new Card(16);
    card->setObjectName("systemData.part.line");
    card->content()->addWidget(systemDataLineLabel(shown.line, std::nullopt, false, false));
    m_content->addWidget(card);

    if (shown.points.size() >= 2) {
        auto* section = new QWidget;
        auto* column = new QVBoxLayout(section);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(secondaryLabel(localized("Last 30 days", "System Data: the chart's "
                                                                   "caption"),
                                         10));
        column->addWidget(makePartChart(shown));
        m_content->addWidget(section);
    }
    if (shown.note) {
        QLabel* note = secondaryLabel(*shown.note, 12);
        note->setObjectName("systemData.part.note");
        m_content->addWidget(note);
    }
    if (!shown.changes.empty()) {
        auto* changes = new GroupedSection(
            localized("Changes in the last 30 days", "System Data: a part's list of changes"),
            std::nullopt, std::nullopt, std::nullopt);
        changes->setObjectName("systemData.part.changes");
        for (const sd::PartPage::ChangeRow& change : shown.changes) {
            auto* row = new QWidget;
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(16, 10, 16, 10);
            layout->setSpacing(12);
            layout->addWidget(plainLabel(change.day, 13));
            layout->addStretch(1);
            QLabel* text = secondaryLabel(change.text, 13);
            text->setWordWrap(false);
            layout->addWidget(text);
            row->setAccessibleName(qt(change.day + ", " + change.text));
            changes->addRow(row);
        }
        m_content->addWidget(changes);
    }
}

} // namespace korvane::app
