#include "map/MapSmallBlocks.h"

#include "components/Components.h"
#include "components/QtText.h"
#include "components/TextScale.h"
#include "map/MapPalette.h"
#include "map/MapPresentation.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace korvane::app {

namespace {

class MapChip : public QAbstractButton {
public:
    MapChip(MapModel& map, MapBlock block, QWidget* parent)
        : QAbstractButton(parent)
        , m_map(map)
        , m_block(std::move(block))
    {
        setObjectName(QStringLiteral("map.smallBlock"));
        setAccessibleName(qt(localized("%@, %@",
                                       "Two pieces joined by a comma: a name and its size, or a "
                                       "folder's name and a date range",
                                       {m_block.title, blockSizeText(m_block)})));
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [this] { m_map.setSelectedID(m_block.id); });
        connect(&map, &MapModel::changed, this, qOverload<>(&QWidget::update));
    }
    const MapBlock& block() const { return m_block; }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(TextScale::font(12));
        const double width = 8 + 10 + 4 + metrics.horizontalAdvance(qt(m_block.title)) + 4 +
                             metrics.horizontalAdvance(qt(blockSizeText(m_block))) + 8;
        return QSize(int(std::ceil(width)), int(std::ceil(metrics.height() + 6)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = currentAppearance();
        QColor fill = Palette::primaryText(appearance);
        fill.setAlphaF(m_map.selectedID() == m_block.id ? 0.1f : 0.04f);
        const QRectF area(rect());
        QPainterPath capsule;
        capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
        painter.fillPath(capsule, fill);
        const QRectF swatch(8, area.center().y() - 5, 10, 10);
        QPainterPath swatchShape;
        swatchShape.addRoundedRect(swatch, 2, 2);
        painter.fillPath(swatchShape, mapColorValue(mapColor(m_block), appearance));
        painter.strokePath(swatchShape, QPen(Palette::cardBorder(appearance), 1));
        const QFont font = TextScale::font(12);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(Palette::primaryText(appearance));
        double x = swatch.right() + 4;
        const QString title = qt(m_block.title);
        painter.drawText(QRectF(x, 0, metrics.horizontalAdvance(title) + 1, area.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, title);
        x += metrics.horizontalAdvance(title) + 4;
        painter.setPen(Palette::secondaryText(appearance));
        painter.drawText(QRectF(x, 0, area.right() - x, area.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, qt(blockSizeText(m_block)));
    }

private:
    MapModel& m_map;
    MapBlock m_block;
};

} // namespace

MapSmallBlocks::MapSmallBlocks(MapModel& map, QWidget* parent)
    : QWidget(parent)
    , m_map(map)
{
    setObjectName(QStringLiteral("map.smallBlocks"));
    setAccessibleName(
        qt(localized("Small on the map", "Storage map: the row naming blocks too small to label")));
    new FlowLayout(8, 4, this);
    // Later, not inside the change: the blocks' view reports the blocks it
    // could not label from its resize, in the middle of a layout pass, and
    // remaking this row's widgets there crashes the pass.
    connect(
        &map, &MapModel::changed, this,
        [this] {
            if (m_map.unlabeledIDs() != m_shownUnlabeled)
                rebuild();
        },
        Qt::QueuedConnection);
    hide();
}

void MapSmallBlocks::setLevel(const MapModel::Level& level)
{
    m_level = level;
    rebuild();
}

void MapSmallBlocks::rebuild()
{
    m_shownUnlabeled = m_map.unlabeledIDs();
    auto blocks = smallBlocks(m_level.blocks, m_shownUnlabeled);
    QLayout* flow = layout();
    if (blocks == m_blocks && flow->count() > 0) {
        setVisible(!m_blocks.empty());
        return;
    }
    m_blocks = std::move(blocks);
    while (QLayoutItem* item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_blocks.empty()) {
        hide();
        return;
    }
    auto* lead = plainLabel(localized("Small on the map:", "Storage map: before the names of "
                                                           "blocks too small to label"),
                            12, std::nullopt, this);
    setTextColor(lead, Palette::secondaryText(currentAppearance()));
    flow->addWidget(lead);
    for (const MapBlock& block : m_blocks)
        flow->addWidget(new MapChip(m_map, block, this));
    show();
    updateGeometry();
}

} // namespace korvane::app
