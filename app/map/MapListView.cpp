/*
 * Shows a level as a scrolling column of custom-painted buttons, rebuilt from scratch by each
 * setLevel. The rows keep copies of the level and block they were made for, but read selection
 * from the shared map at paint time. Hovering and clicking write to that map, and its changed
 * signal repaints the rows, so a new selection needs no rebuild. The bars of a level share one
 * scale, worked out before its rows are made.
 */
#include "map/MapListView.h"

#include "components/ComponentRules.h"
#include "components/QtText.h"
#include "components/TextScale.h"
#include "components/Theme.h"
#include "map/MapPalette.h"
#include "map/MapPresentation.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

// One row: drawn in one pass so that the columns line up across rows.
class MapListRow : public QAbstractButton {
public:
    MapListRow(AppModel& model, MapModel& map, MapModel::Level level, MapBlock block,
               std::int64_t scale, QWidget* parent)
        : QAbstractButton(parent)
        , m_model(model)
        , m_map(map)
        , m_level(std::move(level))
        , m_block(std::move(block))
        , m_scale(scale)
    {
        setObjectName(QStringLiteral("map.list.row"));
        // Reads the members, because the level and block parameters have been moved from by now.
        // Without a map to phrase a sentence, the title alone is the name.
        setAccessibleName(qt(m_level.map ? m_level.map->sentence(m_block) : m_block.title));
        if (m_block.canOpen) {
            setAccessibleDescription(qt(localized("Opens it to show what's inside.",
                                                  "Storage map list: VoiceOver hint on a block "
                                                  "that opens")));
        }
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [this] {
            // Activating a block can lead to setLevel, where setWidget deletes the old holder and
            // this row with it. The local copy stays valid for the whole call, which the member
            // would not.
            const MapBlock block = m_block;
            m_map.activate(block, m_model);
        });
        // The signal also covers hover and selection, so the highlight leaves the old row and
        // appears on the new one without the rows knowing of each other.
        connect(&map, &MapModel::changed, this, qOverload<>(&QWidget::update));
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(TextScale::font(13));
        // Room for two lines of title plus the 8 above and below that paintEvent leaves free: a
        // line height of 17 gives 2 * 17 + 16 = 50.
        return QSize(600, int(std::ceil(std::max(metrics.height() * 2, 14.0)) + 16));
    }

protected:
    void enterEvent(QEnterEvent*) override { m_map.hover(m_block.id); }
    void leaveEvent(QEvent*) override
    {
        // Clears the hover only while it still names this row, so a block marked hovered in the
        // meantime is not wiped out by a late leave event.
        if (m_map.hoveredID() == m_block.id)
            m_map.hover(std::nullopt);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = currentAppearance();
        const double factor = TextScale::shared().factor();
        const QRectF area = QRectF(rect()).adjusted(8, 8, -8, -8);
        if (m_map.selectedID() == m_block.id) {
            QColor fill = Palette::primaryText(appearance);
            fill.setAlphaF(0.08f);
            QPainterPath back;
            back.addRoundedRect(QRectF(rect()), 8, 8);
            painter.fillPath(back, fill);
        }
        const double titleWidth = roundHalfAway(220 * factor);
        const double sizeWidth = roundHalfAway(90 * factor);
        const double changeWidth = roundHalfAway(130 * factor);
        const QFont font = TextScale::font(13);
        const QFontMetricsF metrics(font);
        // The chevron's width is set aside even for a block that does not open; otherwise the
        // columns of such rows would shift.
        const double chevronWidth = metrics.horizontalAdvance(qt(symbolGlyph("chevron.right")));
        // The bar gets what the other columns and the four gaps leave. In a row 800 wide at factor
        // 1 with a chevron of 10, that is 784 - 220 - 90 - 130 - 10 - 48 = 286. A row too narrow
        // for the fixed columns gives 0, not a negative width.
        const double barWidth =
            std::max(0.0, area.width() - titleWidth - sizeWidth - changeWidth - chevronWidth -
                              4 * 12);
        painter.setFont(font);
        painter.setPen(Palette::primaryText(appearance));
        double x = area.left();
        // The title may wrap, so it is shortened to twice the column's width, about two lines,
        // which is what sizeHint leaves room for.
        painter.drawText(QRectF(x, area.top(), titleWidth, area.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                         metrics.elidedText(qt(m_block.title), Qt::ElideRight, titleWidth * 2));
        x += titleWidth + 12;
        const double barHeight = roundHalfAway(14 * factor);
        // The bar's length follows the block's bytes against the level's scale and is capped at
        // the column, so it cannot run into the size text.
        const QRectF bar(x, area.center().y() - barHeight / 2,
                         std::min(barWidth, listBarWidth(barWidth, m_block.bytes, m_scale)),
                         barHeight);
        QPainterPath barShape;
        barShape.addRoundedRect(bar, 3, 3);
        painter.fillPath(barShape, mapColorValue(mapColor(m_block), appearance));
        if (isHatched(m_block))
            drawHatching(painter, bar, barShape, 6, 0.18);
        // Advances by the full column, not by the length drawn, so that the sizes line up whatever
        // the bar shows.
        x += barWidth + 12;
        painter.setFont(font);
        painter.setPen(Palette::primaryText(appearance));
        painter.drawText(QRectF(x, area.top(), sizeWidth, area.height()),
                         Qt::AlignRight | Qt::AlignVCenter, qt(blockSizeText(m_block)));
        x += sizeWidth + 12;
        painter.setPen(Palette::secondaryText(appearance));
        painter.drawText(QRectF(x, area.top(), changeWidth, area.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(qt(listChangeText(m_block)), Qt::ElideRight,
                                            changeWidth));
        x += changeWidth + 12;
        if (m_block.canOpen) {
            painter.drawText(QRectF(x, area.top(), chevronWidth, area.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, qt(symbolGlyph("chevron.right")));
        }
    }

private:
    AppModel& m_model;
    MapModel& m_map;
    MapModel::Level m_level;
    MapBlock m_block;
    // The same value in the rows of one level, which makes their bars comparable with each other.
    std::int64_t m_scale;
};

} // namespace

MapListView::MapListView(AppModel& model, MapModel& map, QWidget* parent)
    : QScrollArea(parent)
    , m_model(model)
    , m_map(map)
{
    setObjectName(QStringLiteral("map.list"));
    // The holder follows the viewport's width, so the rows use the width available and the bar
    // column absorbs the difference.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void MapListView::setLevel(const MapModel::Level& level)
{
    // Made without a parent: setWidget below takes ownership and deletes the previous holder
    // together with its rows and dividers.
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const std::int64_t scale = listScale(level.blocks);
    for (const MapBlock& block : level.blocks) {
        column->addWidget(new MapListRow(m_model, m_map, level, block, scale, holder));
        auto* divider = new QWidget(holder);
        divider->setFixedHeight(1);
        // A plain widget does not paint its Window colour unless it is told to, and the divider
        // would be invisible.
        divider->setAutoFillBackground(true);
        QPalette palette = divider->palette();
        palette.setColor(QPalette::Window, Palette::cardBorder(currentAppearance()));
        divider->setPalette(palette);
        column->addWidget(divider);
    }
    // Takes up the leftover height of a short list, so the rows stay together at the top.
    column->addStretch(1);
    // Comes last because the scroll area needs the holder to have its layout when it is set.
    setWidget(holder);
}

} // namespace korvane::app
