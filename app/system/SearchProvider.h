#pragma once

// Serves the application-size items to the desktop's search
// (org.gnome.Shell.SearchProvider2 on the session bus). Choosing a result
// opens the application on that application; "more results" opens it on its
// storage tools.
//
// The desktop finds the provider through the installed
// app.korvane.Korvane.search-provider.ini, which names the bus name and
// object path below.
//
// Main thread only.

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <string>
#include <vector>

namespace korvane::app {

class SearchItemStore;

class SearchProvider : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Shell.SearchProvider2")
public:
    static constexpr const char* objectPath = "/app/korvane/Korvane/SearchProvider";
    static constexpr const char* busName = "app.korvane.Korvane";

    struct Actions {
        // A result was chosen: its identifier (the application bundle's path).
        std::function<void(const std::string& identifier)> activate;
        // The user asked for more results of these terms.
        std::function<void(const std::vector<std::string>& terms)> launchSearch;
    };

    SearchProvider(const SearchItemStore& store, Actions actions, QObject* parent = nullptr);

    // Exports the provider on `bus` at objectPath; false when it could not.
    bool registerOn(QDBusConnection bus);

public slots:
    QStringList GetInitialResultSet(const QStringList& terms);
    QStringList GetSubsearchResultSet(const QStringList& previousResults, const QStringList& terms);
    QList<QVariantMap> GetResultMetas(const QStringList& identifiers);
    void ActivateResult(const QString& identifier, const QStringList& terms, uint timestamp);
    void LaunchSearch(const QStringList& terms, uint timestamp);

private:
    const SearchItemStore& m_store;
    Actions m_actions;
};

} // namespace korvane::app
