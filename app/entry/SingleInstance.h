#pragma once

// At most one running copy per user. The first copy holds the instance lock
// (InstanceLock) for as long as it runs and listens on a local socket beside
// the lock (in its runtime folder when that path is too long for a socket),
// and writes the socket's path in the lock; a later copy finds the lock held,
// reads there where the running copy listens, asks it through that socket to
// come to the front, and quits. Two copies started together
// leave exactly one, and no session bus is needed for any of it.
//
// Where there is a session bus, the running copy also owns the name
// "app.korvane.Korvane" and answers org.freedesktop.Application on
// "/app/korvane/Korvane" (Activate, and ActivateAction "preferences", which
// opens Settings): the desktop starts and activates the program that way. A
// name owned by another program keeps no copy from running.
//
// The socket serves only processes of the same user (SO_PEERCRED): a request
// is one line, "activate", answered by "ok".
//
// Main thread only.

#include "entry/InstanceLock.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>
#include <expected>
#include <optional>
#include <string>

class QLocalServer;

namespace korvane::app {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr const char* serviceName = "app.korvane.Korvane";
    static constexpr const char* objectPath = "/app/korvane/Korvane";
    static constexpr const char* interfaceName = "org.freedesktop.Application";

    // `lockPath`: the instance lock (InstanceLock::defaultPath()).
    SingleInstance(QDBusConnection bus, std::string lockPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        first,   // this is the running copy now
        another, // another copy holds the lock
    };
    // Takes the instance lock; when this copy got it, listens for later
    // copies and takes the bus name where there is a bus. Fails with the
    // errno of a lock that could not be taken for another reason than a copy
    // holding it (nothing is then known of other copies).
    std::expected<Claim, int> claim();

    // Asks the copy that holds the lock to come forward and waits (at most
    // 15 s, events going on meanwhile) for its answer; false when it did not
    // answer.
    bool activateOther() const;

    // Where a copy that holds the lock at `lockPath` listens: beside the
    // lock, or, when that path is too long for a socket's address (107
    // bytes), in the user's private runtime folder; none when neither fits.
    static std::optional<std::string> socketPath(const std::string& lockPath);
    // Where the copy holding the lock at `lockPath` said it listens (it
    // writes that in the lock); empty before it said so.
    static std::string runningCopysSocket(const std::string& lockPath);

signals:
    // Another copy (or the desktop) asked this one to come to the front.
    void activationRequested();
    // The desktop asked for the application's preferences (Settings).
    void settingsRequested();

private:
    friend class ApplicationAdaptor;

    void listen();
    void claimBusName();
    void serveNextRequest();

    QDBusConnection m_bus;
    std::string m_lockPath;
    std::optional<InstanceLock> m_lock;
    QLocalServer* m_server = nullptr;
};

} // namespace korvane::app
