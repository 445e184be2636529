#pragma once

// The files with several names (hard links) that one part of a parallel walk
// has met, so that each is counted once: a file met again under another name
// is a link skipped, on the same thread or, once the parts are merged, on
// another.

#include "sizing/FileIdentity.h"

#include <cstdint>
#include <unordered_set>
#include <utility>

namespace korvane::internal {

class LinkedFiles {
public:
    // Whether the file is met for the first time; a later name of it counts
    // as a link skipped.
    bool meetsFirst(const FileIdentity& identity)
    {
        if (m_met.insert(identity).second) {
            return true;
        }
        ++m_skipped;
        return false;
    }

    // Takes in what `part` met, as if met here after this part's own: the
    // files met on both sides are further links, counted as skipped, and are
    // what `part` holds afterwards (to drop what it kept of them). Into the
    // larger set, so a merge costs the smaller one.
    const std::unordered_set<FileIdentity>& absorb(LinkedFiles& part)
    {
        if (part.m_met.size() > m_met.size()) {
            std::swap(m_met, part.m_met);
        }
        m_met.merge(part.m_met);
        m_skipped += part.m_skipped + static_cast<std::int64_t>(part.m_met.size());
        return part.m_met;
    }

    std::int64_t skipped() const { return m_skipped; }

private:
    std::unordered_set<FileIdentity> m_met;
    std::int64_t m_skipped = 0;
};

} // namespace korvane::internal
