#include "system/FileEventsChangeLog.h"

#include "platform/FileEvents.h"
#include "platform/InotifyFileEvents.h"

namespace korvane {

FileEventsChangeLog::FileEventsChangeLog(std::shared_ptr<platform::FileEvents> events)
    : m_events(std::move(events))
{
}

std::shared_ptr<FileEventsChangeLog>
FileEventsChangeLog::live(std::chrono::duration<double> timeout)
{
    platform::InotifyFileEvents::Options options;
    options.timeout = timeout;
    options.reading = platform::InotifyFileEvents::Reading::background;
    return std::make_shared<FileEventsChangeLog>(
        std::make_shared<platform::InotifyFileEvents>(options));
}

std::optional<FolderChangeLogPosition> FileEventsChangeLog::position(const std::string& path,
                                                                     std::stop_token stop) const
{
    if (!m_events || path.empty()) {
        return std::nullopt;
    }
    auto position = m_events->position(path, std::move(stop));
    if (!position || position->journal.empty()) {
        return std::nullopt;
    }
    return FolderChangeLogPosition{position->eventID, std::move(position->journal)};
}

std::optional<std::vector<ChangedFolder>>
FileEventsChangeLog::changes(const std::string& folder, const FolderChangeLogPosition& since) const
{
    // A position without a journal was never given out by position(): it
    // cannot vouch for anything.
    if (!m_events || folder.empty() || since.journal.empty()) {
        return std::nullopt;
    }
    auto changes = m_events->changesSince(folder, {since.eventID, since.journal});
    if (!changes) {
        return std::nullopt;
    }
    std::vector<ChangedFolder> folders;
    folders.reserve(changes->size());
    for (auto& change : *changes) {
        folders.push_back(ChangedFolder{std::move(change.path), change.recursive});
    }
    return folders;
}

} // namespace korvane
