#pragma once

// Makes equal texts share one buffer: intern() gives back the pool's copy of a
// text, made on first sight. A pool lives as long as one job (the loading of a
// history); what it handed out lives on in its holders after it is gone.
//
// Any number of threads may intern at once: the texts are spread over a few
// independently locked parts, so that the workers decoding one history rarely
// wait for each other.

#include "support/SharedText.h"

#include <array>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_set>

namespace korvane {

class SharedTextPool {
public:
    SharedTextPool() = default;
    SharedTextPool(const SharedTextPool&) = delete;
    SharedTextPool& operator=(const SharedTextPool&) = delete;

    SharedText intern(std::string_view text);

    // The number of different texts held.
    std::size_t size() const;

private:
    struct Part {
        mutable std::mutex mutex;
        std::unordered_set<SharedText, std::hash<SharedText>, std::equal_to<>> texts;
    };

    std::array<Part, 16> m_parts;
};

} // namespace korvane
