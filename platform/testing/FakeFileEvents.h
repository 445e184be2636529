#pragma once

// FileEvents for tests: positions and answers set by the test, every
// question remembered. Without a set answer there is none, as for a folder
// that cannot be followed.
//
// Thread-safe.

#include "platform/FileEvents.h"

#include <map>
#include <mutex>
#include <utility>

namespace korvane::platform {

class FakeFileEvents final : public FileEvents {
public:
    struct Question {
        std::string folder;
        FileEventPosition since;
        bool operator==(const Question&) const = default;
    };

    void setPosition(const std::string& path, std::optional<FileEventPosition> position)
    {
        std::lock_guard lock(m_mutex);
        m_positions.insert_or_assign(path, std::move(position));
    }

    // The answer for `folder`, whatever position it is asked from.
    void setChanges(const std::string& folder, std::optional<std::vector<FolderChange>> changes)
    {
        std::lock_guard lock(m_mutex);
        m_changes.insert_or_assign(folder, std::move(changes));
    }

    std::vector<Question> questions() const
    {
        std::lock_guard lock(m_mutex);
        return m_questions;
    }

    std::optional<FileEventPosition> position(const std::string& path,
                                              std::stop_token = {}) override
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_positions.find(path);
        return found == m_positions.end() ? std::nullopt : found->second;
    }

    std::optional<std::vector<FolderChange>> changesSince(const std::string& folder,
                                                          const FileEventPosition& since) override
    {
        std::lock_guard lock(m_mutex);
        m_questions.push_back({folder, since});
        const auto found = m_changes.find(folder);
        return found == m_changes.end() ? std::nullopt : found->second;
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::optional<FileEventPosition>> m_positions;       // guarded by m_mutex
    std::map<std::string, std::optional<std::vector<FolderChange>>> m_changes; // guarded by m_mutex
    std::vector<Question> m_questions;                                         // guarded by m_mutex
};

} // namespace korvane::platform
