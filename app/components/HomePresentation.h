#pragma once

// The storage record of the startup disk that the home page's presentation
// builds and the storage bar, legend and ring draw.

#include "vocabulary/DisplayGroup.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app {

struct HomePresentation {
    struct Storage {
        struct Part {
            std::string id; // unique within the record
            std::optional<DisplayGroup> group;
            std::string title;
            std::int64_t bytes = 0;
            std::string shown;
            std::int64_t cleanableBytes = 0;
            std::optional<std::string> explanation;

            // "About 3 GB can be cleaned up"; none when nothing can.
            std::optional<std::string> cleanableText() const;
            // "Developer, 12 GB" (and what can be cleaned up).
            std::string accessibilityLabel() const;

            bool operator==(const Part&) const = default;
        };

        std::vector<Part> parts; // in drawing order
        std::int64_t scaleBytes = 0;
        std::int64_t freeBytes = 0;
        std::string usedShown;
        std::string totalShown;
        std::string freeShown;

        // The parts with cleanable bytes above 0, in order.
        std::vector<Part> cleanableParts() const;

        bool operator==(const Storage&) const = default;
    };
};

} // namespace korvane::app
