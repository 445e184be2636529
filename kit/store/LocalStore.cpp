#include "store/LocalStore.h"

#include "platform/UniqueFd.h"
#include "store/internal/HistoryDatabase.h"
#include "store/internal/OperationHolds.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

DatabaseError fileSystemError(const std::string& path, int error)
{
    return DatabaseError::open(std::string(std::strerror(error)) + " (" + path + ")",
                               SQLITE_CANTOPEN);
}

// Creates the missing folders of `folder`, each private to the user.
std::expected<void, DatabaseError> createFolders(const std::filesystem::path& folder)
{
    std::filesystem::path current;
    for (const auto& component : folder) {
        current /= component;
        if (::mkdir(current.c_str(), 0700) == 0) {
            continue;
        }
        const int error = errno;
        struct stat status {};
        if (error == EEXIST && ::stat(current.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            continue;
        }
        return std::unexpected(
            fileSystemError(current.string(), error == EEXIST ? ENOTDIR : error));
    }
    return {};
}

// Takes group and other access away from what `descriptor` names when it is
// the user's; a failure leaves it as it was.
void makePrivate(int descriptor)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || status.st_uid != ::geteuid()) {
        return;
    }
    if ((status.st_mode & 077) != 0) {
        (void)::fchmod(descriptor, status.st_mode & 07700);
    }
}

// The history's folder private to the user (0700), and its file private
// (0600), created when missing, with the journal files SQLite keeps beside it.
// Works from a descriptor of the folder and never follows a link: a folder or
// file that is a link, or another user's, is left as it is. A failure is left
// for the open to report in its own words.
void preparePrivateFiles(const std::filesystem::path& file)
{
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const platform::UniqueFd folderDescriptor(
        ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folderDescriptor) {
        // The folder is a link the user made: the file is still created
        // private, and nothing that is there is changed.
        const platform::UniqueFd created(
            ::open(file.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
        return;
    }
    makePrivate(folderDescriptor.get());
    const std::string name = file.filename().string();
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        // Only the file itself is created here, so that it is private from
        // the start; SQLite gives the others the file's mode.
        const int create = *suffix == '\0' ? O_CREAT : 0;
        const platform::UniqueFd descriptor(
            ::openat(folderDescriptor.get(), (name + suffix).c_str(),
                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | create, 0600));
        struct stat status {};
        if (descriptor && ::fstat(descriptor.get(), &status) == 0 && S_ISREG(status.st_mode)) {
            makePrivate(descriptor.get());
        }
    }
}

} // namespace

LocalStore::LocalStore(std::unique_ptr<internal::HistoryDatabase> database,
                       std::optional<std::string> runningFolder)
    : m_database(std::move(database))
    , m_holds(std::make_unique<internal::OperationHolds>(std::move(runningFolder)))
{
}

LocalStore::~LocalStore() = default;

std::expected<std::shared_ptr<LocalStore>, DatabaseError>
LocalStore::onDisk(const std::string& path)
{
    const std::filesystem::path file(path);
    if (file.has_parent_path()) {
        if (auto created = createFolders(file.parent_path()); !created) {
            return std::unexpected(created.error());
        }
    }
    // SQLite would create the file with the umask's mode, and an existing
    // history may have been left readable by others.
    preparePrivateFiles(file);

    auto database = internal::HistoryDatabase::open(path);
    if (!database) {
        return std::unexpected(database.error());
    }
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    return std::shared_ptr<LocalStore>(
        new LocalStore(std::make_unique<internal::HistoryDatabase>(std::move(*database)),
                       (folder / "running").string()));
}

std::expected<std::shared_ptr<LocalStore>, DatabaseError> LocalStore::inMemory()
{
    auto database = internal::HistoryDatabase::open(std::nullopt);
    if (!database) {
        return std::unexpected(database.error());
    }
    return std::shared_ptr<LocalStore>(new LocalStore(
        std::make_unique<internal::HistoryDatabase>(std::move(*database)), std::nullopt));
}

template <class Operation> auto LocalStore::perform(Operation&& operation)
{
    if (m_executor.isWorkerThread()) {
        return operation(*m_database);
    }
    // The caller waits for the result, so the job may refer to its arguments.
    return m_executor.submit([&] { return operation(*m_database); }).get();
}

const std::optional<std::string>& LocalStore::fileURL() const
{
    return m_database->filePath();
}

bool LocalStore::isReadOnly() const
{
    return m_database->readOnlyVersion().has_value();
}

std::expected<std::int64_t, DatabaseError> LocalStore::schemaVersion()
{
    return perform([](internal::HistoryDatabase& database) { return database.schemaVersion(); });
}

std::expected<std::int64_t, DatabaseError> LocalStore::rowCount(HistoryTable table)
{
    return perform([&](internal::HistoryDatabase& database) { return database.rowCount(table); });
}

std::expected<StorageSnapshot, DatabaseError>
LocalStore::saveSnapshot(const StorageSnapshot& snapshot)
{
    return perform(
        [&](internal::HistoryDatabase& database) { return database.saveSnapshot(snapshot); });
}

std::expected<StoreRead<std::vector<StorageSnapshot>>, DatabaseError>
LocalStore::snapshots(std::optional<Date> since)
{
    return perform([&](internal::HistoryDatabase& database) { return database.snapshots(since); });
}

std::expected<StoreRead<std::optional<StorageSnapshot>>, DatabaseError> LocalStore::latestSnapshot()
{
    return perform([](internal::HistoryDatabase& database) { return database.latestSnapshot(); });
}

std::expected<void, DatabaseError> LocalStore::compact(Date now)
{
    return perform([&](internal::HistoryDatabase& database) { return database.compact(now); });
}

std::expected<void, DatabaseError> LocalStore::saveFolders(const FolderSizes& folders,
                                                           std::int64_t snapshotID)
{
    return perform([&](internal::HistoryDatabase& database) {
        return database.saveFolders(folders, snapshotID);
    });
}

std::expected<void, DatabaseError> LocalStore::saveSystemFacts(const SystemFacts& facts,
                                                               std::int64_t snapshotID)
{
    return perform([&](internal::HistoryDatabase& database) {
        return database.saveSystemFacts(facts, snapshotID);
    });
}

std::expected<void, DatabaseError> LocalStore::saveReceipt(const CleanupReceipt& receipt)
{
    return perform(
        [&](internal::HistoryDatabase& database) { return database.saveReceipt(receipt); });
}

std::expected<bool, DatabaseError> LocalStore::updateReceipt(const CleanupReceipt& receipt)
{
    return perform(
        [&](internal::HistoryDatabase& database) { return database.updateReceipt(receipt); });
}

std::expected<StoreRead<std::vector<CleanupReceipt>>, DatabaseError> LocalStore::receipts()
{
    return perform([](internal::HistoryDatabase& database) { return database.receipts(); });
}

std::expected<void, DatabaseError> LocalStore::deleteReceipt(const Uuid& id)
{
    return perform([&](internal::HistoryDatabase& database) { return database.deleteReceipt(id); });
}

std::expected<void, DatabaseError> LocalStore::deleteAllReceipts()
{
    return perform(
        [](internal::HistoryDatabase& database) { return database.deleteAllReceipts(); });
}

template <class Write>
auto LocalStore::writeOperation(const OperationRecord& record, Write&& write)
    -> decltype(write(std::declval<internal::HistoryDatabase&>()))
{
    // Held before a record in progress is written, and let go only once one
    // that finishes it is: a record found in progress while its removal
    // runs is never taken for one that stopped.
    const bool inProgress = OperationRecord::isInProgress(record.status);
    if (inProgress) {
        if (auto held = m_holds->holdRunning(record.id); !held) {
            return std::unexpected(fileSystemError("running/" + record.id.text(), held.error()));
        }
    }
    auto written = perform(std::forward<Write>(write));
    if (written && !inProgress) {
        m_holds->releaseRunning(record.id);
    }
    return written;
}

std::expected<void, DatabaseError> LocalStore::saveOperation(const OperationRecord& record)
{
    return writeOperation(record, [&](internal::HistoryDatabase& database) {
        return database.saveOperation(record);
    });
}

std::optional<OperationHold> LocalStore::holdStopped(const Uuid& id)
{
    return m_holds->holdStopped(id);
}

std::expected<StoreRead<std::vector<OperationRecord>>, DatabaseError> LocalStore::operations()
{
    return perform([](internal::HistoryDatabase& database) { return database.operations(); });
}

std::expected<void, DatabaseError> LocalStore::deleteOperation(const Uuid& id)
{
    return perform(
        [&](internal::HistoryDatabase& database) { return database.deleteOperation(id); });
}

std::expected<bool, DatabaseError> LocalStore::updateOperation(const OperationRecord& record)
{
    return writeOperation(record, [&](internal::HistoryDatabase& database) {
        return database.updateOperation(record);
    });
}

std::expected<StoreRead<std::vector<BudgetRule>>, DatabaseError> LocalStore::budgets()
{
    return perform([](internal::HistoryDatabase& database) { return database.budgets(); });
}

std::expected<void, DatabaseError> LocalStore::saveBudget(const BudgetRule& budget)
{
    return perform(
        [&](internal::HistoryDatabase& database) { return database.saveBudget(budget); });
}

std::expected<void, DatabaseError> LocalStore::deleteBudget(const Uuid& id)
{
    return perform([&](internal::HistoryDatabase& database) { return database.deleteBudget(id); });
}

std::expected<StoreRead<std::vector<BudgetViolation>>, DatabaseError> LocalStore::violations()
{
    return perform([](internal::HistoryDatabase& database) { return database.violations(); });
}

std::expected<void, DatabaseError> LocalStore::saveViolation(const BudgetViolation& violation)
{
    return perform(
        [&](internal::HistoryDatabase& database) { return database.saveViolation(violation); });
}

std::expected<StoreRead<std::vector<RegrowthWatch>>, DatabaseError> LocalStore::watches()
{
    return perform([](internal::HistoryDatabase& database) { return database.watches(); });
}

std::expected<void, DatabaseError> LocalStore::saveWatch(const RegrowthWatch& watch)
{
    return perform([&](internal::HistoryDatabase& database) { return database.saveWatch(watch); });
}

std::expected<void, DatabaseError> LocalStore::deleteWatch(const Uuid& id)
{
    return perform([&](internal::HistoryDatabase& database) { return database.deleteWatch(id); });
}

std::expected<StoreRead<std::optional<RecoverySession>>, DatabaseError>
LocalStore::pendingRecoverySession()
{
    return perform(
        [](internal::HistoryDatabase& database) { return database.pendingRecoverySession(); });
}

std::expected<void, DatabaseError> LocalStore::saveRecoverySession(const RecoverySession& session)
{
    return perform(
        [&](internal::HistoryDatabase& database) { return database.saveRecoverySession(session); });
}

std::expected<void, DatabaseError> LocalStore::clearRecoverySession()
{
    return perform(
        [](internal::HistoryDatabase& database) { return database.clearRecoverySession(); });
}

std::expected<LocalDataStatistics, DatabaseError> LocalStore::statistics()
{
    return perform([](internal::HistoryDatabase& database) { return database.statistics(); });
}

std::expected<void, DatabaseError> LocalStore::eraseAll()
{
    return perform([](internal::HistoryDatabase& database) { return database.eraseAll(); });
}

std::expected<StoreRead<std::vector<KnownDrive>>, DatabaseError> LocalStore::knownDrives()
{
    return perform([](internal::HistoryDatabase& database) { return database.knownDrives(); });
}

std::expected<void, DatabaseError> LocalStore::saveKnownDrive(const KnownDrive& drive)
{
    return perform(
        [&](internal::HistoryDatabase& database) { return database.saveKnownDrive(drive); });
}

std::expected<DriveScan, DatabaseError> LocalStore::saveDriveScan(const DriveScan& scan)
{
    return perform(
        [&](internal::HistoryDatabase& database) { return database.saveDriveScan(scan); });
}

std::expected<StoreRead<std::vector<DriveScan>>, DatabaseError>
LocalStore::driveScans(const std::string& driveID, std::optional<Date> since)
{
    return perform(
        [&](internal::HistoryDatabase& database) { return database.driveScans(driveID, since); });
}

std::expected<void, DatabaseError> LocalStore::forgetDrive(const std::string& driveID)
{
    return perform(
        [&](internal::HistoryDatabase& database) { return database.forgetDrive(driveID); });
}

} // namespace korvane
