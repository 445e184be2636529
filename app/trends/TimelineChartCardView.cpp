#include "trends/TimelineChartCardView.h"

#include "components/QtText.h"
#include "components/TextScale.h"
#include "components/Theme.h"
#include "model/HomePresentation.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "trends/TrendsCallout.h"
#include "trends/TrendsChartAccessible.h"
#include "trends/TrendsGlyphs.h"
#include "trends/TrendsPage.h"
#include "trends/UsageChartDescriptor.h"
#include "trends/internal/TrendsDates.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QCheckBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QAccessible>

namespace korvane::app {

namespace {

constexpr double milliseconds = 1000.0;

QDateTime dateTime(Date date)
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date.secondsSince1970 * milliseconds));
}

QString axisTitle(const TimelineMetric& metric)
{
    return metric.kind == TimelineMetric::Kind::folder
               ? qt(localized("Size", "Chart axis: sizes"))
               : qt(localized("Used storage", "Storage Trends: the used-storage line"));
}

} // namespace

// The chart, with the pointer area over its plot and the overlay of marks.
class TimelineChartView : public QChartView {
public:
    TimelineChartView(TimelineChartCardView& card, QChart* chart, QWidget* parent)
        : QChartView(chart, parent), m_card(card)
    {
        setMouseTracking(true);
        viewport()->setMouseTracking(true);
        setRenderHint(QPainter::Antialiasing);
        setFrameShape(QFrame::NoFrame);
        setBackgroundBrush(Qt::NoBrush);
        setStyleSheet("background: transparent");
    }

    // The axes' span: the horizontal domain in seconds and the vertical one
    // in gigabytes.
    double fromSeconds = 0;
    double toSeconds = 1;
    TimelineChartCard::Scale scale;

    QRectF plot() const
    {
        const QRectF area = chart()->plotArea();
        return QRectF(mapFromScene(chart()->mapToScene(area.topLeft())),
                      mapFromScene(chart()->mapToScene(area.bottomRight())));
    }
    double xOf(Date date) const
    {
        const QRectF area = plot();
        return area.left() + (date.secondsSince1970 - fromSeconds) / (toSeconds - fromSeconds) *
                                 area.width();
    }
    double yOf(double gigabytes) const
    {
        const QRectF area = plot();
        return area.bottom() -
               (gigabytes - scale.lower) / (scale.top - scale.lower) * area.height();
    }

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QRectF area = plot();
        const QPointF at = event->position();
        if (area.contains(at))
            m_card.pointerMoved(at.x() - area.left());
        else
            m_card.pointerMoved(std::nullopt);
        QChartView::mouseMoveEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        m_card.pointerMoved(std::nullopt);
        QChartView::leaveEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const QRectF area = plot();
        if (event->button() == Qt::LeftButton && area.contains(event->position()))
            m_card.clicked(event->position().x() - area.left());
        QChartView::mousePressEvent(event);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QChartView::resizeEvent(event);
        m_card.placeCallout();
    }
    void drawForeground(QPainter* painter, const QRectF& rect) override
    {
        QChartView::drawForeground(painter, rect);
        paintMarks(*painter);
    }

private:
    void paintMarks(QPainter& painter)
    {
        const TimelineChartCard& card = m_card.card();
        const QRectF area = chart()->plotArea(); // scene coordinates, as the painter's
        const auto sceneX = [&](Date date) {
            return area.left() + (date.secondsSince1970 - fromSeconds) /
                                     (toSeconds - fromSeconds) * area.width();
        };
        const auto sceneY = [&](double gigabytes) {
            return area.bottom() -
                   (gigabytes - scale.lower) / (scale.top - scale.lower) * area.height();
        };
        painter.save();
        painter.setClipRect(area.adjusted(-12, -12, 12, 12));
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = trendsAccentColor();
        // Draw the newest last, so it stays on top.
        for (auto it = card.markers.rbegin(); it != card.markers.rend(); ++it) {
            const TrendsMarker& marker = *it;
            const bool emphasized = card.isEmphasized(marker);
            const double x = sceneX(marker.date);
            if (marker.kind == TrendsMarker::Kind::cleanup) {
                QColor rule = accent;
                rule.setAlphaF(emphasized ? 0.9 : 0.4);
                painter.setPen(QPen(rule, emphasized ? 1.5 : 1));
                painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
                paintCleanupMarkerSymbol(painter, QPointF(x, sceneY(scale.bandMiddle())),
                                         marker.symbol, emphasized);
            } else {
                paintEventMarkerSymbol(painter, QPointF(x, sceneY(card.seriesValue(marker.date))),
                                       emphasized);
            }
        }
        if (const auto callout = card.currentCallout();
            callout && std::holds_alternative<SeriesPoint>(callout->content)) {
            QColor rule = Palette::primaryText(currentAppearance());
            rule.setAlphaF(0.3);
            painter.setPen(QPen(rule, 1));
            const double x = sceneX(callout->date);
            painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        }
        painter.restore();
    }

    TimelineChartCardView& m_card;
};

struct TimelineChartCardView::LegendInputs {
    TimelineMetric metric;
    std::string metricTitle;
    bool showsSystemData = false;
    std::vector<DisplayGroup> visibleGroups;
    bool hasCleanups = false;
    bool hasOtherMarkers = false;
    bool operator==(const LegendInputs&) const = default;
};

struct TimelineChartCardView::SeriesInputs {
    TimelineMetric metric;
    std::vector<SeriesPoint> points;
    std::vector<DisplayGroup> visibleGroups;
    bool showsSystemData = false;
    DateInterval interval;
    bool operator==(const SeriesInputs&) const = default;
};

namespace {

QAccessibleInterface* trendsChartFactory(const QString&, QObject* object)
{
    auto* view = dynamic_cast<TimelineChartView*>(object);
    if (!view)
        return nullptr;
    QPointer<TimelineChartCardView> card(dynamic_cast<TimelineChartCardView*>(view->parentWidget()));
    return new TrendsChartAccessible(view, [card] {
        return card ? card->descriptor() : UsageChartDescriptor{};
    });
}

} // namespace

TimelineChartCardView::TimelineChartCardView(Actions actions, QWidget* parent)
    : Card(16, parent), m_actions(std::move(actions))
{
    static const bool accessible = [] {
        QAccessible::installFactory(trendsChartFactory);
        return true;
    }();
    (void)accessible;
    setObjectName("timeline.chartCard");
    content()->setSpacing(12);

    m_legend = new QWidget(this);
    m_legend->setObjectName("timeline.legend");
    m_legendFlow = new FlowLayout(16, 4, m_legend);
    m_compare = new QCheckBox(qt(localized("Compare with System Data",
                                           "Storage Trends: show System Data as a second line")),
                              m_legend);
    m_compare->setObjectName("timeline.compareSystemData");
    m_compare->setFont(TextScale::font(12));
    QObject::connect(m_compare, &QCheckBox::toggled, this, [this](bool on) {
        if (m_actions.setShowsSystemData)
            m_actions.setShowsSystemData(on);
    });
    content()->addWidget(m_legend);

    auto* chart = new QChart;
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setVisible(false);
    m_view = new TimelineChartView(*this, chart, this);
    m_view->setObjectName("timeline.chart");
    m_view->setFixedHeight(static_cast<int>(roundHalfAway(220 * TextScale::shared().factor())));
    // New axes or a new size move the plot: the callout follows its anchor.
    connect(chart, &QChart::plotAreaChanged, this, [this] { placeCallout(); });
    content()->addWidget(m_view);

    const QColor secondary = Palette::secondaryText(currentAppearance());
    for (QLabel** note : {&m_scaleNote, &m_stepNote}) {
        *note = plainLabel({}, 10, std::nullopt, this);
        (*note)->setWordWrap(true);
        setTextColor(*note, secondary);
        (*note)->hide();
        content()->addWidget(*note);
    }
    m_scaleNote->setObjectName("timeline.scaleNote");
    m_stepNote->setObjectName("timeline.stepNote");
}

void TimelineChartCardView::setCard(TimelineChartCard card)
{
    // The pointer stays where it was: its hover is kept only while it names
    // something the new values still hold.
    card.hover = m_card.hover;
    if (card.hover && card.hover->kind == TimelineChartCard::Hover::Kind::marker &&
        std::ranges::none_of(card.markers, [&](const TrendsMarker& marker) {
            return marker.id == card.hover->markerID;
        }))
        card.hover.reset();
    if (card.hover && card.hover->kind == TimelineChartCard::Hover::Kind::scan &&
        std::ranges::none_of(card.points, [&](const SeriesPoint& point) {
            return point.date == card.hover->date;
        }))
        card.hover.reset();
    m_card = std::move(card);
    m_descriptor = UsageChartDescriptor{m_card.metric,    m_card.points,   m_card.visibleGroups,
                                        m_card.rangeText, m_card.interval, m_card.labels};
    m_view->setAccessibleName(qt(m_descriptor.title()));
    m_view->setAccessibleDescription(qt(m_descriptor.summary()));
    showLegend();
    showSeries();
    showNotes();
    refreshOverlay();
}

void TimelineChartCardView::showLegend()
{
    const TimelineMetric& metric = m_card.metric;
    LegendInputs inputs{
        metric,
        metric.kind == TimelineMetric::Kind::folder ? TrendsPage::metricTitle(metric, m_card.labels)
                                                    : std::string(),
        m_card.showsSystemData,
        m_card.visibleGroups,
        std::ranges::any_of(m_card.legendMarkers,
                            [](const TrendsMarker& m) { return m.kind == TrendsMarker::Kind::cleanup; }),
        std::ranges::any_of(m_card.legendMarkers,
                            [](const TrendsMarker& m) { return m.kind != TrendsMarker::Kind::cleanup; }),
    };
    {
        const QSignalBlocker quiet(m_compare);
        m_compare->setChecked(m_card.showsSystemData);
    }
    if (m_legendShown && *m_legendShown == inputs)
        return;
    m_legendShown = std::make_shared<LegendInputs>(inputs);
    while (QLayoutItem* item = m_legendFlow->takeAt(0))
        delete item;
    for (QWidget* swatch : m_swatches) {
        swatch->hide();
        swatch->deleteLater();
    }
    m_swatches.clear();
    const Appearance appearance = currentAppearance();
    const QColor accent = trendsAccentColor();
    const QColor secondary = Palette::secondaryText(appearance);
    const auto swatch = [&](const std::string& text, LegendSwatch::Sample sample, const QColor& color) {
        auto* made = new LegendSwatch(text, sample, color, m_legend);
        m_swatches.push_back(made);
        m_legendFlow->addWidget(made);
    };
    m_compare->setVisible(metric.kind == TimelineMetric::Kind::used);
    if (metric.kind == TimelineMetric::Kind::used) {
        swatch(localized("Used storage", "Storage Trends: the used-storage line"),
               LegendSwatch::Sample::line, accent);
        if (inputs.showsSystemData)
            swatch(localized("System Data", "What macOS calls System Data in its storage settings"),
                   LegendSwatch::Sample::dashedLine, secondary);
        m_legendFlow->addWidget(m_compare);
    } else if (metric.kind == TimelineMetric::Kind::folder) {
        swatch(inputs.metricTitle, LegendSwatch::Sample::line, accent);
    } else {
        // The categories, in stacking order. (The chart's own legend cuts
        // long names short; these wrap onto further lines instead.)
        for (DisplayGroup group : inputs.visibleGroups)
            swatch(HomePresentation::groupTitle(group), LegendSwatch::Sample::area,
                   color(group, appearance));
    }
    if (inputs.hasCleanups)
        swatch(localized("Cleanup by Korvane", "Storage Trends legend"),
               LegendSwatch::Sample::cleanup, accent);
    if (inputs.hasOtherMarkers)
        swatch(localized("Change or event", "Storage Trends legend"), LegendSwatch::Sample::event,
               secondary);
}

void TimelineChartCardView::showSeries()
{
    const TimelineMetric& metric = m_card.metric;
    const SeriesInputs inputs{metric, m_card.points, m_card.visibleGroups, m_card.showsSystemData,
                              m_card.interval};
    if (m_seriesShown && *m_seriesShown == inputs)
        return;
    m_seriesShown = std::make_shared<SeriesInputs>(inputs);

    QChart* chart = m_view->chart();
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    const Appearance appearance = currentAppearance();
    const QColor accent = trendsAccentColor();
    const QColor secondary = Palette::secondaryText(appearance);
    const TimelineChartCard::Scale scale = m_card.scale();
    std::vector<QAbstractSeries*> series;
    if (metric.kind == TimelineMetric::Kind::groups) {
        std::vector<double> below(m_card.points.size(), 0);
        QLineSeries* lower = nullptr;
        for (DisplayGroup group : m_card.visibleGroups) {
            auto* upper = new QLineSeries;
            for (std::size_t i = 0; i < m_card.points.size(); ++i) {
                const auto found = m_card.points[i].groupBytes.find(group);
                below[i] += found == m_card.points[i].groupBytes.end()
                                ? 0
                                : ByteFormat::gigabytes(found->second);
                upper->append(static_cast<double>(dateTime(m_card.points[i].date)
                                                      .toMSecsSinceEpoch()),
                              below[i]);
            }
            auto* area = new QAreaSeries(upper, lower);
            // The area draws its lines but does not own them.
            upper->setParent(area);
            if (lower)
                lower->setParent(area);
            area->setName(qt(HomePresentation::groupTitle(group)));
            const QColor fill = color(group, appearance);
            area->setColor(fill);
            area->setBorderColor(fill);
            area->setPen(QPen(fill, 1));
            series.push_back(area);
            // The next band starts on this one's top.
            lower = new QLineSeries;
            lower->append(upper->points());
        }
        delete lower; // the top of the last band, which no band stands on
    } else {
        auto* line = new QLineSeries;
        line->setName(qt(metric.kind == TimelineMetric::Kind::used
                             ? localized("Used storage", "Storage Trends: the used-storage line")
                             : localized("Folder", "Storage Trends: the folder's line")));
        line->setPen(QPen(accent, 2));
        QLineSeries* system = nullptr;
        if (metric.kind == TimelineMetric::Kind::used && m_card.showsSystemData) {
            system = new QLineSeries;
            system->setName(qt(localized("System Data", "What macOS calls System Data in its "
                                                        "storage settings")));
            QPen pen(secondary, 1.5, Qt::CustomDashLine);
            pen.setDashPattern({4 / 1.5, 3 / 1.5});
            system->setPen(pen);
        }
        for (const SeriesPoint& point : m_card.points) {
            const double x = static_cast<double>(dateTime(point.date).toMSecsSinceEpoch());
            if (metric.kind == TimelineMetric::Kind::used) {
                line->append(x, ByteFormat::gigabytes(point.usedBytes));
                if (system)
                    system->append(x, ByteFormat::gigabytes(point.systemDataBytes));
            } else {
                const auto found = point.folderBytes.find(metric.path);
                line->append(x, found == point.folderBytes.end()
                                    ? 0
                                    : ByteFormat::gigabytes(found->second));
            }
        }
        series.push_back(line);
        if (system)
            series.push_back(system);
    }
    for (QAbstractSeries* one : series)
        chart->addSeries(one);

    double from = m_card.interval.from.secondsSince1970;
    double to = m_card.interval.to.secondsSince1970;
    if (!(to > from)) { // one instant: a day either side, so it can be placed
        from -= 86'400;
        to += 86'400;
    }
    auto* xAxis = new QDateTimeAxis;
    xAxis->setRange(dateTime(Date{from}), dateTime(Date{to}));
    xAxis->setTickCount(5);
    // Scans of one or two days apart are told apart by their time.
    xAxis->setFormat(to - from < 2 * 86'400 ? QStringLiteral("d MMM HH:mm")
                     : TrendsDates::sameYear(Date{from}, Date{to}, TextLocale::current())
                         ? QStringLiteral("d MMM")
                         : QStringLiteral("d MMM yyyy"));
    QFont axisFont = TextScale::font(10);
    xAxis->setLabelsFont(axisFont);
    xAxis->setLabelsColor(secondary);
    QColor grid = Palette::cardBorder(appearance);
    grid.setAlphaF(grid.alphaF() * 0.5);
    xAxis->setGridLineColor(grid);
    xAxis->setLinePenColor(grid);
    chart->addAxis(xAxis, Qt::AlignBottom);

    auto* yAxis = new QCategoryAxis;
    yAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    yAxis->setRange(scale.lower, scale.top);
    yAxis->setStartValue(scale.lower);
    QString previous;
    for (double value : TimelineChartCard::axisValues(scale, metric)) {
        const QString label = qt(TimelineChartCard::axisValueText(value, metric));
        if (label == previous) // category labels must differ
            continue;
        yAxis->append(label, value);
        previous = label;
    }
    yAxis->setLabelsFont(axisFont);
    yAxis->setLabelsColor(secondary);
    yAxis->setGridLineColor(grid);
    yAxis->setLineVisible(false);
    yAxis->setTitleText(axisTitle(metric));
    yAxis->setTitleFont(axisFont);
    yAxis->setTitleBrush(secondary);
    chart->addAxis(yAxis, Qt::AlignRight);
    for (QAbstractSeries* one : series) {
        one->attachAxis(xAxis);
        one->attachAxis(yAxis);
    }
    m_view->fromSeconds = from;
    m_view->toSeconds = to;
    m_view->scale = scale;
}

void TimelineChartCardView::showNotes()
{
    const TimelineMetric& metric = m_card.metric;
    const auto show = [](QLabel* label, const std::optional<std::string>& note) {
        label->setText(note ? qt(*note) : QString());
        label->setVisible(note.has_value());
    };
    show(m_scaleNote, TimelineChartCard::scaleNote(m_card.scale(), metric));
    show(m_stepNote, metric.kind == TimelineMetric::Kind::folder
                         ? std::nullopt
                         : TrendsPresentation::systemDataStepNote(m_card.points,
                                                                  TextLocale::current()));
}

TrendsCallout* TimelineChartCardView::callout() const
{
    return m_callout;
}

QChart* TimelineChartCardView::chart() const
{
    return m_view->chart();
}

QRectF TimelineChartCardView::plotArea() const
{
    return m_view->plot();
}

ChartProxy TimelineChartCardView::proxy() const
{
    const TimelineChartView* view = m_view;
    return {[view](Date date) -> std::optional<double> {
                const double width = view->plot().width();
                if (!(width > 0))
                    return std::nullopt;
                return view->xOf(date) - view->plot().left();
            },
            [view](double x) -> std::optional<Date> {
                const double width = view->plot().width();
                if (!(width > 0))
                    return std::nullopt;
                return Date{view->fromSeconds +
                            x / width * (view->toSeconds - view->fromSeconds)};
            }};
}

void TimelineChartCardView::setSelectedMarkerID(std::optional<std::string> id)
{
    if (m_card.selectedMarkerID == id)
        return;
    m_card.selectedMarkerID = std::move(id);
    refreshOverlay();
}

void TimelineChartCardView::pointerMoved(std::optional<double> x)
{
    const std::optional<TimelineChartCard::Hover> hover =
        x ? m_card.hoverAt(*x, proxy()) : std::nullopt;
    if (m_card.setHover(hover))
        refreshOverlay();
}

void TimelineChartCardView::clicked(double x)
{
    m_card.select(x, proxy());
    refreshOverlay();
    if (m_actions.selectMarker)
        m_actions.selectMarker(m_card.selectedMarkerID);
}

void TimelineChartCardView::refreshOverlay()
{
    const std::optional<TimelineChartCard::Callout> current = m_card.currentCallout();
    if (current != m_shownCallout || !current) {
        delete m_callout;
        m_shownCallout = current;
        if (current) {
            m_callout = new TrendsCallout(*current, m_card.metric, m_card.labels,
                                          m_view->viewport());
            m_callout->show();
        }
    }
    placeCallout();
    m_view->viewport()->update();
}

void TimelineChartCardView::placeCallout()
{
    if (!m_callout || !m_shownCallout)
        return;
    const QRectF area = m_view->plot();
    const int width = m_callout->width();
    const int height = m_callout->hasHeightForWidth() ? m_callout->heightForWidth(width)
                                                      : m_callout->sizeHint().height();
    const TimelineChartCard::Origin origin = TimelineChartCard::calloutOrigin(
        m_shownCallout->alignment, m_view->xOf(m_shownCallout->date),
        m_view->yOf(m_view->scale.bandMiddle()), width, height, area.left(), area.top(),
        area.right(), area.bottom());
    m_callout->setGeometry(QRect(QPoint(static_cast<int>(std::lround(origin.left)),
                                        static_cast<int>(std::lround(origin.top))),
                                 QSize(width, height)));
}

} // namespace korvane::app
