/*
 * Finds the history database, opens it, and renames a damaged one out of the way together with its
 * SQLite companion files. Opening first lets the earlier history be moved into place, then refuses
 * if companions lie without a database, and only then calls LocalStore::onDisk. Moving aside
 * renames the database first and its companions after it, and undoes those steps in reverse when
 * one fails. Both paths work relative to an open folder descriptor and share the same suffix list
 * and existence test. Failures come back as error values whose description() gives the text.
 */
#include "services/HistoryLocation.h"

#include "platform/RenameWithoutReplacing.h"
#include "platform/UniqueFd.h"
#include "system/AppLog.h"

#include <QStandardPaths>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <stdio.h>
#include <sys/stat.h>

namespace korvane::app {

namespace {

using platform::UniqueFd;

// SQLite's write-ahead log and its shared-memory index, named by appending to the full database
// name: "history.sqlite-wal". The order here is the order in which they are moved.
constexpr std::array<std::string_view, 2> companionSuffixes = {"-wal", "-shm"};

// Returns 0 on success and otherwise an errno value, which callers compare with ENOENT and EEXIST.
int renamed(int folder, const std::string& from, const std::string& to)
{
    return platform::renameWithoutReplacing(folder, from, folder, to);
}

// Has three outcomes: true; false with `error` 0, meaning surely absent; and false with an errno,
// meaning it could not be found out. Callers that treat absence as permission to go on must check
// `error` too. A link counts as existing even when its target is gone.
bool exists(int folder, const std::string& name, int& error)
{
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        error = 0;
        return true;
    }
    error = errno == ENOENT ? 0 : errno;
    return false;
}

} // namespace

std::string applicationSupportFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
}

std::string historyDatabaseLocation(const std::string& applicationSupport)
{
    return (std::filesystem::path(applicationSupport) / "Korvane" / "history.sqlite").string();
}

std::string historyDatabaseLocation()
{
    return historyDatabaseLocation(applicationSupportFolder());
}

std::string HistoryMoveError::description() const
{
    // Copied at once, because strerror may reuse its buffer on a later call.
    const std::string cause = std::strerror(code);
    switch (kind) {
    case Kind::fileExists:
        return "The file \"" + path + "\" already exists.";
    case Kind::moveFailed:
        return "The history could not be moved aside: " + cause;
    case Kind::companionMoved:
        return "The history's file \"" + path +
               "\" could not be moved, so nothing was moved: " + cause;
    case Kind::undoFailed:
        break;
    }
    return "The history's file \"" + path +
           "\" could not be moved, and the history could not be put back: " + cause;
}

// The stamp counts whole seconds, so two moves within one second ask for the same name and the
// later one is refused as fileExists. Only the last extension is split off: "a.b.sqlite" becomes
// "a.b (damaged ...).sqlite".
std::string damagedHistoryName(const std::string& fileName,
                               std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    // The stamp takes 17 characters for a four-digit year (10 for the date, the T, 6 for the time)
    // plus the terminator, well within 32.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H%M%S", &parts);
    const std::filesystem::path name(fileName);
    return name.stem().string() + " (damaged " + stamp + ")" + name.extension().string();
}

std::expected<std::string, HistoryMoveError>
moveDamagedHistoryAside(const std::string& database, std::chrono::system_clock::time_point when)
{
    using Kind = HistoryMoveError::Kind;
    const std::filesystem::path path(database);
    const std::string name = path.filename().string();
    const std::string aside = damagedHistoryName(name, when);
    const std::filesystem::path asidePath = path.parent_path() / aside;

    // Opened once, so that the moves and any undoing act on the same folder even if its path comes
    // to mean another one meanwhile.
    const UniqueFd folder(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        return std::unexpected(HistoryMoveError{Kind::moveFailed, database, errno});
    }
    int error = 0;
    // Needed besides the non-replacing rename: with the database gone that rename has no source,
    // and the companions would otherwise be put beside an older damaged database of this name.
    if (exists(folder.get(), aside, error)) {
        return std::unexpected(HistoryMoveError{Kind::fileExists, asidePath.string(), EEXIST});
    }
    // A database already gone may have left its -wal and -shm files behind,
    // which keep every new history from opening: those alone move then.
    bool databaseMoved = true;
    if (int failure = renamed(folder.get(), name, aside); failure == ENOENT) {
        databaseMoved = false;
    } else if (failure != 0) {
        return std::unexpected(failure == EEXIST
                                   ? HistoryMoveError{Kind::fileExists, asidePath.string(), EEXIST}
                                   : HistoryMoveError{Kind::moveFailed, database, failure});
    }

    // The suffixes already renamed, kept so that a later failure knows what to put back.
    std::vector<std::string_view> moved;
    for (const std::string_view suffix : companionSuffixes) {
        const std::string from = name + std::string(suffix);
        const std::string to = aside + std::string(suffix);
        int failure = 0;
        // Skips a companion only when it is surely absent. If its presence cannot be determined,
        // `failure` is set and the moves are undone, since a log might be left behind.
        if (!exists(folder.get(), from, failure) && failure == 0) {
            continue;
        }
        if (failure == 0) {
            failure = renamed(folder.get(), from, to);
        }
        if (failure == 0) {
            moved.push_back(suffix);
            continue;
        }
        // Put back what moved, last first, so that the database and its log stay together.
        bool undone = true;
        // If -shm fails after -wal moved, -wal goes back first and the database last. The rename
        // stands before `&& undone` so that it is still tried after an earlier one failed.
        for (auto back = moved.rbegin(); back != moved.rend(); ++back) {
            undone =
                renamed(folder.get(), aside + std::string(*back), name + std::string(*back)) == 0 &&
                undone;
        }
        if (databaseMoved) {
            undone = renamed(folder.get(), aside, name) == 0 && undone;
        }
        const std::string failed = (path.parent_path() / from).string();
        if (!undone) {
            persistenceLog().error(
                "The damaged history was moved aside without its {} file, and could not be "
                "put back",
                suffix);
        }
        // The path is the companion's original name, and the code is that of the failed move, not
        // of a failed undoing.
        return std::unexpected(
            HistoryMoveError{undone ? Kind::companionMoved : Kind::undoFailed, failed, failure});
    }
    if (!databaseMoved && moved.empty()) {
        return std::unexpected(HistoryMoveError{Kind::moveFailed, database, ENOENT});
    }
    // Also returned when only companions moved; they then carry this name plus their suffix.
    return asidePath.string();
}

std::string HistoryOpenError::description() const
{
    switch (kind) {
    case Kind::earlierHistoryNotMoved:
        return "The history of Pellune could not be moved into place (" + detail + ").";
    case Kind::orphanedCompanions:
        return "The history's log file lies there without its database (" + detail + ").";
    case Kind::database:
        break;
    }
    return detail;
}

std::expected<std::shared_ptr<LocalStore>, HistoryOpenError>
openLiveHistory(const std::string& applicationSupport,
                const LegacyHistoryMigration::RenameFolder& rename)
{
    using Kind = HistoryOpenError::Kind;
    // Must come before the checks below, as it may be what puts the database into the folder they
    // look at.
    const LegacyHistoryMigration::Outcome outcome =
        LegacyHistoryMigration::run(applicationSupport, rename);
    // Logged before the failure check, so a failed move is recorded too.
    if (outcome.kind != LegacyHistoryMigration::Outcome::Kind::nothingToMove) {
        persistenceLog().info("Earlier Pellune history: {}", outcome.description());
    }
    if (outcome.kind == LegacyHistoryMigration::Outcome::Kind::failed) {
        return std::unexpected(HistoryOpenError{
            Kind::earlierHistoryNotMoved, outcome.domain + " " + std::to_string(outcome.code)});
    }

    const std::string database = historyDatabaseLocation(applicationSupport);
    const std::filesystem::path path(database);
    const UniqueFd folder(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened, such as one not yet made, skips the companion check and
    // leaves the outcome to the store.
    if (folder) {
        const std::string name = path.filename().string();
        int error = 0;
        // Only a database surely absent leads to the companion search; when the test itself fails,
        // opening the store decides.
        if (!exists(folder.get(), name, error) && error == 0) {
            for (const std::string_view suffix : companionSuffixes) {
                if (exists(folder.get(), name + std::string(suffix), error)) {
                    // Names the first one found: with both present, the detail is
                    // "history.sqlite-wal".
                    return std::unexpected(
                        HistoryOpenError{Kind::orphanedCompanions, name + std::string(suffix)});
                }
            }
        }
    }
    auto store = LocalStore::onDisk(database);
    if (!store) {
        return std::unexpected(HistoryOpenError{Kind::database, store.error().description()});
    }
    return std::move(*store);
}

} // namespace korvane::app
