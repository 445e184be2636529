#pragma once

// Reading back the folder of a folder-change event. The events themselves are
// built by TimelineEngine::folderEvents (FolderEvents.cpp).

#include "records/StorageEvent.h"

#include <optional>
#include <string>

namespace korvane {

// The folder path of a per-folder event: for a folderChange event whose id is
// "folder-<seconds>-<path>", the path (possibly empty, and "-" in it kept).
// None for summary events, other kinds and other ids.
std::optional<std::string> folderPath(const StorageEvent& event);

} // namespace korvane
