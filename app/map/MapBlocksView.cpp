#include "map/MapBlocksView.h"

#include "components/ComponentRules.h"
#include "components/QtText.h"
#include "components/TextScale.h"
#include "components/Theme.h"
#include "map/MapBlocksAccessible.h"
#include "map/MapPalette.h"
#include "map/MapPresentation.h"
#include "model/AppModel.h"
#include "support/Localized.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace korvane::app {

namespace {

QRectF toQt(const MapRect& rect)
{
    return QRectF(rect.x, rect.y, rect.width, rect.height);
}

QPainterPath blockShape(const QRectF& inner)
{
    const double radius = std::min({6.0, inner.width() / 4, inner.height() / 4});
    QPainterPath path;
    path.addRoundedRect(inner, radius, radius);
    return path;
}

} // namespace

MapBlocksView::MapBlocksView(AppModel& model, MapModel& map, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_map(map)
{
    installMapBlocksAccessibility();
    setObjectName(QStringLiteral("map.blocks"));
    setAccessibleName(qt(localized("Storage map", "Storage map: the blocks, for VoiceOver")));
    setMouseTracking(true);
    // Reached with Tab as well as by a click: the arrows move the selection.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(200, 160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(&map, &MapModel::changed, this, qOverload<>(&QWidget::update));
    connect(&TextScale::shared(), &TextScale::factorChanged, this, [this] { relayout(); });
}

void MapBlocksView::setLevel(MapModel::Level level)
{
    m_level = std::move(level);
    relayout();
}

void MapBlocksView::relayout()
{
    std::vector<std::int64_t> sizes;
    sizes.reserve(m_level.blocks.size());
    for (const MapBlock& block : m_level.blocks)
        sizes.push_back(block.bytes);
    m_rects = MapLayout::rects(sizes, MapRect{0, 0, double(width()), double(height())});
    const double factor = TextScale::shared().factor();
    const QFontMetricsF metrics(TextScale::font(12, QFont::DemiBold));
    const TextWidth measure = [&](const std::string& text) {
        return metrics.horizontalAdvance(qt(text));
    };
    m_labelled.assign(m_level.blocks.size(), false);
    std::set<std::string> unlabeled;
    for (std::size_t i = 0; i < m_level.blocks.size(); ++i) {
        m_labelled[i] = fitBlockLabel(m_level.blocks[i].title, m_rects[i], factor, measure);
        if (!m_labelled[i])
            unlabeled.insert(m_level.blocks[i].id);
    }
    // Only a laid-out view knows what it cannot label.
    if (width() > 0 && height() > 0)
        m_map.setUnlabeledIDs(std::move(unlabeled));
    update();
}

void MapBlocksView::activateBlock(const MapBlock& block)
{
    m_map.activate(block, m_model);
}

void MapBlocksView::selectBlock(const MapBlock& block)
{
    m_map.setSelectedID(block.id);
}

std::optional<std::size_t> MapBlocksView::blockAt(QPointF point) const
{
    for (std::size_t i = 0; i < m_rects.size(); ++i) {
        const MapRect& r = m_rects[i];
        if (r.width > 0 && r.height > 0 && point.x() >= r.minX() && point.x() < r.maxX() &&
            point.y() >= r.minY() && point.y() < r.maxY())
            return i;
    }
    return std::nullopt;
}

void MapBlocksView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = currentAppearance();
    const QColor primary = Palette::primaryText(appearance);
    const double factor = TextScale::shared().factor();
    const QFont titleFont = TextScale::font(12, QFont::DemiBold);
    const QFont lineFont = TextScale::font(10);
    const double secondLineHeight = roundHalfAway(14 * factor);
    for (std::size_t i = 0; i < m_level.blocks.size() && i < m_rects.size(); ++i) {
        const MapBlock& block = m_level.blocks[i];
        const QRectF outer = toQt(m_rects[i]);
        if (outer.width() <= 0 || outer.height() <= 0)
            continue;
        const QRectF inner = outer.adjusted(1.5, 1.5, -1.5, -1.5);
        if (inner.width() <= 0 || inner.height() <= 0)
            continue;
        const QPainterPath shape = blockShape(inner);
        painter.fillPath(shape, mapColorValue(mapColor(block), appearance));
        if (isHatched(block))
            drawHatching(painter, inner, shape, 7, 0.14);
        const bool selected = m_map.selectedID() == block.id;
        const bool hovered = m_map.hoveredID() == block.id;
        if (selected || hovered) {
            QColor outline = primary;
            outline.setAlphaF(selected ? 0.9f : 0.55f);
            painter.strokePath(shape, QPen(outline, selected ? 2.0 : 1.5));
        }
        if (!m_labelled[i])
            continue;
        painter.save();
        painter.setClipPath(shape);
        painter.setPen(primary);
        const double w = inner.width() - 16;
        const double h = inner.height() - 16;
        painter.setFont(titleFont);
        const QString title = qt(block.title);
        const QRectF needed = QFontMetricsF(titleFont).boundingRect(
            QRectF(0, 0, w, h), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, title);
        const double t = needed.height();
        painter.drawText(QRectF(inner.left() + 8, inner.top() + 8, w, std::min(h, t)),
                         Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, title);
        const double y2 = inner.top() + 8 + t + 2;
        if (y2 + secondLineHeight < inner.bottom() - 4) {
            painter.setFont(lineFont);
            painter.drawText(QRectF(inner.left() + 8, y2, w, inner.bottom() - y2),
                             Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                             qt(blockSecondLine(block)));
        }
        painter.restore();
    }
    if (hasFocus()) {
        // The keyboard is here: a ring around the map, in the focus colour.
        QColor ring = palette().color(QPalette::Highlight);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

void MapBlocksView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void MapBlocksView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void MapBlocksView::resizeEvent(QResizeEvent*)
{
    relayout();
}

void MapBlocksView::mouseMoveEvent(QMouseEvent* event)
{
    const auto index = blockAt(event->position());
    m_map.hover(index ? std::optional(m_level.blocks[*index].id) : std::nullopt);
}

void MapBlocksView::leaveEvent(QEvent*)
{
    if (m_map.followsPointer() && m_map.hoveredID())
        m_map.setHoveredID(std::nullopt);
}

void MapBlocksView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    if (const auto index = blockAt(event->position())) {
        const MapBlock block = m_level.blocks[*index];
        m_map.activate(block, m_model);
    } else {
        m_map.setSelectedID(std::nullopt);
    }
}

QMenu* MapBlocksView::makeContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("map.menu"));
    const std::optional<std::string> targetID =
        m_map.hoveredID() ? m_map.hoveredID() : m_map.selectedID();
    if (!targetID)
        return menu;
    const auto found = std::ranges::find_if(
        m_level.blocks, [&](const MapBlock& block) { return block.id == *targetID; });
    if (found == m_level.blocks.end())
        return menu;
    const MapBlock target = *found;
    for (MapAction action : m_map.actions(target, m_level, m_model)) {
        QAction* item = menu->addAction(
            buttonText(symbolGlyph(mapActionSymbol(action)) + "  " + mapActionTitle(action)));
        item->setObjectName(qt(mapActionIdentifier(action)));
        const MapModel::Level level = m_level;
        connect(item, &QAction::triggered, this, [this, action, target, level] {
            m_map.perform(action, target, level, m_model);
        });
    }
    return menu;
}

void MapBlocksView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeContextMenu(this);
    if (!menu->isEmpty())
        menu->exec(event->globalPos());
    menu->deleteLater();
}

void MapBlocksView::keyPressEvent(QKeyEvent* event)
{
    std::optional<MapLayout::Direction> direction;
    switch (event->key()) {
    case Qt::Key_Left:
        direction = MapLayout::Direction::left;
        break;
    case Qt::Key_Right:
        direction = MapLayout::Direction::right;
        break;
    case Qt::Key_Up:
        direction = MapLayout::Direction::up;
        break;
    case Qt::Key_Down:
        direction = MapLayout::Direction::down;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const auto found = std::ranges::find_if(m_level.blocks, [&](const MapBlock& block) {
            return m_map.selectedID() == block.id;
        });
        if (found != m_level.blocks.end()) {
            const MapBlock block = *found;
            m_map.open(block, m_model);
        }
        return;
    }
    case Qt::Key_Escape:
        m_map.goUp();
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    const auto found = std::ranges::find_if(
        m_level.blocks, [&](const MapBlock& block) { return m_map.selectedID() == block.id; });
    if (found == m_level.blocks.end()) {
        m_map.setSelectedID(m_level.blocks.empty() ? std::nullopt
                                                   : std::optional(m_level.blocks.front().id));
        return;
    }
    const auto index = static_cast<std::size_t>(found - m_level.blocks.begin());
    if (const auto next = MapLayout::neighbour(index, m_rects, *direction))
        m_map.setSelectedID(m_level.blocks[*next].id);
}

} // namespace korvane::app
