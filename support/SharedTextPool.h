#pragma once

// Makes equal texts share one buffer: intern() gives back the pool's copy of a
// text, made on first sight. Lists of texts are shared the same way by
// internList(). A pool lives as long as one job (the loading of a history);
// what it handed out lives on in its holders after it is gone.
//
// Any number of threads may intern at once: the texts and lists are spread
// over a few independently locked parts, so that the workers decoding one
// history rarely wait for each other.

#include "support/SharedText.h"
#include "support/SharedTextList.h"

#include <array>
#include <cstddef>
#include <functional>
#include <mutex>
#include <span>
#include <string_view>
#include <unordered_set>

namespace korvane {

class SharedTextPool {
public:
    SharedTextPool() = default;
    SharedTextPool(const SharedTextPool&) = delete;
    SharedTextPool& operator=(const SharedTextPool&) = delete;

    SharedText intern(std::string_view text);
    // The pool's list of these texts, in this order, each text the pool's
    // own; found without copying anything when the pool already has it.
    SharedTextList internList(std::span<const std::string_view> texts);

    // The number of different texts held (lists not counted).
    std::size_t size() const;
    // The number of different lists held.
    std::size_t listCount() const;

private:
    // Lists compare with the views they would be made of.
    struct SameTexts {
        using is_transparent = void;
        bool operator()(const SharedTextList& a, const SharedTextList& b) const noexcept
        {
            return a == b;
        }
        bool operator()(const SharedTextList& a, std::span<const std::string_view> b) const noexcept
        {
            return a == b;
        }
        bool operator()(std::span<const std::string_view> a, const SharedTextList& b) const noexcept
        {
            return b == a;
        }
    };

    struct Part {
        mutable std::mutex mutex; // guards both sets
        std::unordered_set<SharedText, std::hash<SharedText>, std::equal_to<>> texts;
        std::unordered_set<SharedTextList, std::hash<SharedTextList>, SameTexts> lists;
    };

    Part& partOf(std::size_t hash) { return m_parts[(hash >> 60) % m_parts.size()]; }

    std::array<Part, 16> m_parts;
};

} // namespace korvane
