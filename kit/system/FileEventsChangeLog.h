#pragma once

// The FolderChangeLog over the platform's file-event journal
// (platform/FileEvents.h). The live journal is inotify-based and kept in this
// process (platform/InotifyFileEvents.h): it starts following a folder when
// the folder is first asked for a position, and a new run starts a new
// journal, so a position stored by an earlier run gets no answer and the
// caller measures again, as it must.
//
// The application builds one with live() and shares it between the scanner,
// the drive measurement and the check of installed applications. Tests build
// one over platform::FakeFileEvents or over an InotifyFileEvents of their own.
//
// Thread-safe when its FileEvents is (both platform forms are).

#include "system/FolderChangeLog.h"

#include <chrono>
#include <memory>

namespace korvane {

namespace platform {
class FileEvents;
}

class FileEventsChangeLog final : public FolderChangeLog {
public:
    explicit FileEventsChangeLog(std::shared_ptr<platform::FileEvents> events);

    // Over a new inotify journal read by its own thread; changes() waits at
    // most `timeout` for the journal while another caller holds it.
    static std::shared_ptr<FileEventsChangeLog>
    live(std::chrono::duration<double> timeout = std::chrono::seconds(10));

    std::optional<FolderChangeLogPosition> position(const std::string& path,
                                                    std::stop_token stop = {}) const override;
    std::optional<std::vector<ChangedFolder>>
    changes(const std::string& folder, const FolderChangeLogPosition& since) const override;
    std::unique_ptr<Following> follow(const std::string& path,
                                      const std::vector<std::string>& parts,
                                      std::stop_token stop = {}) const override;

private:
    std::shared_ptr<platform::FileEvents> m_events;
};

} // namespace korvane
