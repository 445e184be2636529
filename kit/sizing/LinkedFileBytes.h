#pragma once

// The files with more than one name (hard links) that a measured tree
// counted, each once by its identity, with the allocated bytes counted for
// it.
//
// A tree's size counts such a file once however many of its names the tree
// holds, as `du -s` does. The size of a folder made of several measured trees
// (a home folder's part and its children) is then not the sum of their sizes
// when a file has names in two of them: absorb() tells by how much the sum
// overstates it.

#include "sizing/FileIdentity.h"

#include <cstdint>
#include <unordered_map>

namespace korvane {

class LinkedFileBytes {
public:
    // Notes the file counted at `bytes`; false (and nothing changes) when it
    // was noted before, under another name.
    bool add(const FileIdentity& identity, std::int64_t bytes);

    // Takes in the files of `other`, another tree: the bytes of those noted
    // here already, which a sum of the two trees' sizes counts twice.
    // Saturates at the 64-bit limit.
    std::int64_t absorb(const LinkedFileBytes& other);

    bool empty() const { return m_bytes.empty(); }

    bool operator==(const LinkedFileBytes&) const = default;

private:
    std::unordered_map<FileIdentity, std::int64_t> m_bytes;
};

} // namespace korvane
