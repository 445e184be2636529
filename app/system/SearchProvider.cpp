/*
 * Answers D-Bus search calls by converting between Qt and standard strings and asking the item
 * store; it keeps no results of its own. Each call asks the store afresh, so an entry that expires
 * between a search and the request for its details drops out. The user's choices go to two
 * callbacks, either of which may be unset. The store is held by reference and has to outlive this
 * object.
 */
#include "SearchProvider.h"

#include "SearchItemStore.h"

#include <QDBusMetaType>

namespace korvane::app {

namespace {

std::vector<std::string> toStrings(const QStringList& list)
{
    std::vector<std::string> strings;
    strings.reserve(std::size_t(list.size()));
    for (const auto& item : list) {
        strings.push_back(item.toStdString());
    }
    return strings;
}

QStringList toList(const std::vector<std::string>& strings)
{
    QStringList list;
    for (const auto& item : strings) {
        list << QString::fromStdString(item);
    }
    return list;
}

} // namespace

SearchProvider::SearchProvider(const SearchItemStore& store, Actions actions, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_actions(std::move(actions))
{
    // Qt D-Bus can send this list type only once it is registered, and GetResultMetas() returns
    // it.
    qDBusRegisterMetaType<QList<QVariantMap>>();
}

// Exports the object only; the bus name is not claimed here. The public slots become the bus
// methods, so their names and signatures are part of the protocol.
bool SearchProvider::registerOn(QDBusConnection bus)
{
    return bus.isConnected() &&
           bus.registerObject(objectPath, this, QDBusConnection::ExportAllSlots);
}

QStringList SearchProvider::GetInitialResultSet(const QStringList& terms)
{
    return toList(m_store.search(toStrings(terms)));
}

QStringList SearchProvider::GetSubsearchResultSet(const QStringList& previousResults,
                                                  const QStringList& terms)
{
    return toList(m_store.refine(toStrings(previousResults), toStrings(terms)));
}

QList<QVariantMap> SearchProvider::GetResultMetas(const QStringList& identifiers)
{
    QList<QVariantMap> metas;
    for (const auto& identifier : identifiers) {
        const auto entry = m_store.item(identifier.toStdString());
        if (!entry) {
            // The reply can be shorter than the request: unknown and expired identifiers are left
            // out.
            continue;
        }
        metas << QVariantMap{{"id", identifier},
                             {"name", QString::fromStdString(entry->title)},
                             {"description", QString::fromStdString(entry->description)},
                             {"gicon", QStringLiteral("app.korvane.Korvane")}};
    }
    return metas;
}

void SearchProvider::ActivateResult(const QString& identifier, const QStringList&, uint)
{
    // Only items we offer can be opened: the identifier comes from the bus.
    if (m_actions.activate && m_store.item(identifier.toStdString())) {
        m_actions.activate(identifier.toStdString());
    }
}

void SearchProvider::LaunchSearch(const QStringList& terms, uint)
{
    if (m_actions.launchSearch) {
        m_actions.launchSearch(toStrings(terms));
    }
}

} // namespace korvane::app
