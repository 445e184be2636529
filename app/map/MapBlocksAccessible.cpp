#include "map/MapBlocksAccessible.h"

#include "components/QtText.h"
#include "map/MapBlocksView.h"
#include "support/Localized.h"

#include <QPointer>

namespace korvane::app {

namespace {

class MapBlocksContainer;

// One block of the level shown. Asks the canvas for its block by index, so
// an element of a level that changed names the canvas's block now (or none).
class MapBlockElement : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MapBlockElement(QAccessibleInterface* container, MapBlocksView* view, int index)
        : m_container(container)
        , m_view(view)
        , m_index(index)
    {
    }
    bool isValid() const override { return !m_view.isNull() && block() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_container->window(); }
    QAccessibleInterface* parent() const override { return m_container; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        const MapBlock* shown = block();
        if (!shown)
            return {};
        if (t == QAccessible::Name) {
            const auto& level = m_view->level();
            return qt(level.map ? level.map->sentence(*shown) : shown->title);
        }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid() || std::size_t(m_index) >= m_view->rects().size())
            return {};
        const MapRect& r = m_view->rects()[std::size_t(m_index)];
        const QPoint origin = m_view->mapToGlobal(QPoint(int(r.x), int(r.y)));
        return QRect(origin, QSize(int(r.width), int(r.height)));
    }
    QAccessible::Role role() const override
    {
        const MapBlock* shown = block();
        return shown && shown->canOpen ? QAccessible::Button : QAccessible::StaticText;
    }
    QAccessible::State state() const override { return {}; }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), selectAction()}; }
    QString localizedActionName(const QString& name) const override
    {
        return name == selectAction() ? selectAction() : QAccessibleActionInterface::localizedActionName(name);
    }
    void doAction(const QString& name) override
    {
        if (!isValid())
            return;
        const MapBlock shown = *block();
        if (name == pressAction())
            m_view->activateBlock(shown);
        else if (name == selectAction())
            m_view->selectBlock(shown);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    static QString selectAction()
    {
        return qt(localized("Select",
                            "Storage map: select a block to see what can be done with it"));
    }

private:
    const MapBlock* block() const
    {
        if (m_view.isNull())
            return nullptr;
        const auto& blocks = m_view->level().blocks;
        return std::size_t(m_index) < blocks.size() ? &blocks[std::size_t(m_index)] : nullptr;
    }

    QAccessibleInterface* m_container;
    QPointer<MapBlocksView> m_view;
    int m_index;
};

class MapBlocksContainer : public QAccessibleWidget {
public:
    explicit MapBlocksContainer(MapBlocksView* view)
        : QAccessibleWidget(view, QAccessible::Client)
        , m_view(view)
    {
    }
    ~MapBlocksContainer() override
    {
        for (QAccessible::Id id : m_elements)
            QAccessible::deleteAccessibleInterface(id);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return qt(localized("Storage map", "Storage map: the blocks, for VoiceOver"));
        return QAccessibleWidget::text(t);
    }
    int childCount() const override
    {
        sync();
        return int(m_elements.size());
    }
    QAccessibleInterface* child(int index) const override
    {
        sync();
        if (index < 0 || index >= int(m_elements.size()))
            return nullptr;
        return QAccessible::accessibleInterface(m_elements[std::size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (std::size_t i = 0; i < m_elements.size(); ++i)
            if (QAccessible::accessibleInterface(m_elements[i]) == child)
                return int(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const auto index = m_view->blockAt(m_view->mapFromGlobal(QPoint(x, y)));
        return index ? child(int(*index)) : nullptr;
    }

private:
    // One element per block with a rectangle (blocks of 0 bytes have none).
    void sync() const
    {
        std::size_t wanted = 0;
        for (const MapRect& r : m_view->rects())
            wanted += r.width > 0 && r.height > 0 ? 1 : 0;
        wanted = std::min(wanted, m_view->level().blocks.size());
        while (m_elements.size() > wanted) {
            QAccessible::deleteAccessibleInterface(m_elements.back());
            m_elements.pop_back();
        }
        while (m_elements.size() < wanted) {
            auto* element = new MapBlockElement(const_cast<MapBlocksContainer*>(this), m_view,
                                                int(m_elements.size()));
            m_elements.push_back(QAccessible::registerAccessibleInterface(element));
        }
    }

    MapBlocksView* m_view;
    mutable std::vector<QAccessible::Id> m_elements;
};

QAccessibleInterface* mapBlocksFactory(const QString&, QObject* object)
{
    if (auto* view = dynamic_cast<MapBlocksView*>(object))
        return new MapBlocksContainer(view);
    return nullptr;
}

} // namespace

void installMapBlocksAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(mapBlocksFactory);
        return true;
    }();
    (void)installed;
}

} // namespace korvane::app
