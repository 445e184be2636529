#include "system/FileEventsChangeLog.h"

#include "platform/FileEvents.h"
#include "platform/InotifyFileEvents.h"

namespace korvane {

namespace {

std::optional<FolderChangeLogPosition>
changeLogPosition(std::optional<platform::FileEventPosition> position)
{
    if (!position || position->journal.empty()) {
        return std::nullopt;
    }
    return FolderChangeLogPosition{position->eventID, std::move(position->journal)};
}

// The platform's following, kept alive with the journal it belongs to.
class EventsFollowing final : public FolderChangeLog::Following {
public:
    EventsFollowing(std::shared_ptr<platform::FileEvents> events,
                    std::unique_ptr<platform::FileEvents::Following> following)
        : m_events(std::move(events))
        , m_following(std::move(following))
    {
    }

    std::optional<FolderChangeLogPosition> position() const override
    {
        return changeLogPosition(m_following->position());
    }
    void watch(int folderFd, const std::string& path) override
    {
        m_following->watch(folderFd, path);
    }
    std::optional<FolderChangeLogPosition> finish(bool complete) override
    {
        return changeLogPosition(m_following->finish(complete));
    }

private:
    std::shared_ptr<platform::FileEvents> m_events; // outlives m_following
    std::unique_ptr<platform::FileEvents::Following> m_following;
};

} // namespace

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
    return changeLogPosition(m_events->position(path, std::move(stop)));
}

std::unique_ptr<FolderChangeLog::Following>
FileEventsChangeLog::follow(const std::string& path, const std::vector<std::string>& parts,
                            std::stop_token stop) const
{
    if (!m_events || path.empty()) {
        return FolderChangeLog::follow(path, parts, std::move(stop));
    }
    return std::make_unique<EventsFollowing>(m_events,
                                             m_events->follow(path, parts, std::move(stop)));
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
