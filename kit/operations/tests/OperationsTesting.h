#pragma once

// Shared fixtures of the operations tests: records built in a line, a home
// folder with a real freedesktop Trash that items are moved into by the
// Trash mover, and a journal that remembers what it was given.

#include "cleanup/SystemTrash.h"
#include "helper-core/TrashMover.h"
#include "platform/XdgTrash.h"
#include "records/OperationRecord.h"
#include "store/OperationJournal.h"
#include "testing/FakeClock.h"
#include "testing/TempDir.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::testing {

inline OperationItem operationItem(std::string originalPath,
                                   OperationItem::State state = OperationItem::State::pending,
                                   std::optional<std::string> trashPath = std::nullopt)
{
    OperationItem item;
    item.id = Uuid::random();
    item.role = OperationItem::Role::selectedFile;
    item.originalPath = std::move(originalPath);
    item.trashPath = std::move(trashPath);
    item.allocatedBytes = 4'096;
    item.state = state;
    return item;
}

inline OperationRecord
operationRecord(OperationRecord::Status status, std::vector<OperationItem> items,
                OperationRecord::Kind kind = OperationRecord::Kind::fileRemoval)
{
    return OperationRecord::begin(Uuid::random(), kind, RemovalMethod::trash, "Example",
                                  std::nullopt, std::nullopt, FakeClock::defaultStart, status,
                                  std::move(items), std::nullopt, {}, false);
}

inline std::string contentsOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A journal that remembers every write it was given, in order, with the
// record as it was then, and fails the writes it is told to (by number, from
// 1, or all). Each write also goes into `events` as "write <status>", with
// " failed" when it failed, so a test can see it among the steps of a run.
class SpyJournal final : public OperationJournal {
public:
    std::vector<OperationRecord> written; // every record given, also those that failed
    std::vector<std::string> events;
    std::set<int> failing;
    bool failAll = false;

    std::expected<void, DatabaseError> saveOperation(const OperationRecord& record) override
    {
        written.push_back(record);
        const bool fails = failAll || failing.contains(static_cast<int>(written.size()));
        events.push_back("write " + std::string(rawValue(record.status)) +
                         (fails ? " failed" : ""));
        if (fails) {
            return std::unexpected(DatabaseError::step("disk I/O error", 10)); // SQLITE_IOERR
        }
        stored = record;
        return {};
    }

    std::optional<OperationRecord> stored; // the last record written successfully
};

// A home folder whose freedesktop Trash is home/.local/share/Trash. The home
// is a canonical path, or, `reachedThroughLink`, a symbolic link to the real
// folder beside it, as $HOME is for a user whose home is reached through a
// link:
//   home -> real-home
//   real-home/.local/share/Trash
// The Trash is known by its real path, as the live environment gives it.
class TrashHome {
public:
    explicit TrashHome(bool reachedThroughLink = false)
    {
        if (reachedThroughLink) {
            m_dir.makeFolder("real-home");
            std::filesystem::create_directory_symlink(m_dir.path() / "real-home",
                                                      m_dir.path() / "home");
            m_home = (std::filesystem::canonical(m_dir.path()) / "home").string();
        } else {
            m_dir.makeFolder("home");
            m_home = std::filesystem::canonical(m_dir.path() / "home").string();
        }
        m_realHome = std::filesystem::canonical(m_home).string();
        m_locations = std::make_shared<platform::XdgTrash>(
            platform::XdgTrash::Environment{m_realHome, std::nullopt, ::geteuid(), {}});
        m_mover = std::make_shared<TrashMover>(m_locations, std::make_shared<FakeClock>());
        m_trash = std::make_shared<SystemTrash>(m_mover);
    }

    // The home as the user's programs are given it (through the link, when
    // there is one).
    const std::string& home() const { return m_home; }
    // The home with its links resolved.
    const std::string& realHome() const { return m_realHome; }
    std::string path(std::string_view relative) const
    {
        return m_home + "/" + std::string(relative);
    }
    std::string trashed(std::string_view name) const
    {
        return m_realHome + "/.local/share/Trash/files/" + std::string(name);
    }
    const TempDir& dir() const { return m_dir; }
    std::shared_ptr<SystemTrash> trash() const { return m_trash; }
    std::shared_ptr<platform::XdgTrash> locations() const { return m_locations; }
    const TrashMover& mover() const { return *m_mover; }
    std::shared_ptr<TrashMover> sharedMover() const { return m_mover; }
    // Runs `hook` right after each rename into the Trash.
    void afterRename(std::function<void()> hook) const
    {
        m_mover->setAfterRenameForTesting(std::move(hook));
    }

    // Writes home/<relative> with `contents`; its path.
    std::string write(std::string_view relative, std::string_view contents) const
    {
        return m_dir.writeFile("home/" + std::string(relative), contents).string();
    }

    struct Moved {
        std::string trashPath;
        ItemIdentity identity;
    };

    // Moves the item at `path` (absolute, in the home) to the Trash as a
    // removal does: from its folder's descriptor, with its identity.
    std::expected<Moved, TrashMoveError> moveToTrash(const std::string& path) const
    {
        const std::filesystem::path item(path);
        const int folder = ::open(item.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat status {};
        if (folder < 0 ||
            ::fstatat(folder, item.filename().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (folder >= 0) {
                ::close(folder);
            }
            return std::unexpected(TrashMoveError{TrashMoveError::Kind::itemMissing, 0});
        }
        const ItemIdentity identity{static_cast<std::int64_t>(status.st_dev), status.st_ino};
        auto moved = m_mover->trashItem(folder, item.filename().string(), identity, path);
        ::close(folder);
        if (!moved) {
            return std::unexpected(moved.error());
        }
        return Moved{moved->path, identity};
    }

    // Deletes a trashed item for good with its Trash record, as emptying the
    // Trash does.
    void emptyFromTrash(const std::string& trashPath) const
    {
        const std::filesystem::path item(trashPath);
        std::filesystem::remove_all(item);
        std::filesystem::remove(item.parent_path().parent_path() / "info" /
                                (item.filename().string() + ".trashinfo"));
    }

    // An item of a record that was moved to the Trash from `relative`.
    OperationItem movedItem(std::string_view relative, std::string_view contents) const
    {
        const std::string original = write(relative, contents);
        auto moved = moveToTrash(original);
        EXPECT_TRUE(moved.has_value());
        OperationItem item = operationItem(original, OperationItem::State::movedToTrash,
                                           moved ? std::optional(moved->trashPath) : std::nullopt);
        if (moved) {
            item.movedIdentity = moved->identity;
        }
        return item;
    }

private:
    TempDir m_dir;
    std::string m_home;
    std::string m_realHome;
    std::shared_ptr<platform::XdgTrash> m_locations;
    std::shared_ptr<TrashMover> m_mover;
    std::shared_ptr<SystemTrash> m_trash;
};

} // namespace korvane::testing
