#pragma once

// One recent move to the Trash, from a receipt or an operation record.

#include "records/Uuid.h"
#include "support/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app {

struct RecentTrashEntry {
    struct Path {
        std::string originalPath;
        std::optional<std::string> trashPath;
        std::int64_t allocatedBytes = 0;

        bool operator==(const Path&) const = default;
    };

    std::string id;
    std::string title;
    Date date;
    std::int64_t bytes = 0;
    std::vector<Path> paths;
    std::optional<Uuid> operationID;
    std::optional<Uuid> receiptID;
    bool isDemo = false;

    bool operator==(const RecentTrashEntry&) const = default;
};

} // namespace korvane::app
