#pragma once

// The shared extents (see platform/SharedExtents.h) that measured trees met,
// each once by where its data lies, and the bytes met again: what sizes
// that count each file in full (as `du` does) count more than once when a
// file and its reflinked copy are both measured.
//
// A file's size counts the extents it shares in full, so a folder and its
// reflinked copy measure twice the space they take. The bytes counted again
// are the part of the sizes added together that no further space holds;
// the used space of the file system holds them once.
//
// What was met is kept as ranges of the device's physical addresses, so a
// copy that shares only part of an extent (a file written anew in part, a
// range cloned on its own) counts again just the bytes it shares. Ranges of
// two devices never meet: an extent shared between two btrfs subvolumes
// (whose devices differ) is not taken for one met again, and the figure is
// then at most what the sizes overstate. Past maximumRanges kept, further
// extents are not remembered, and the figure is again at most the
// overstatement. (A compressed extent is taken to hold as many bytes on the
// device as of the file, which can only make the figure larger for it.)

#include <cstdint>
#include <map>
#include <utility>

namespace korvane {

class SharedExtentBytes {
public:
    static constexpr std::size_t maximumRanges = std::size_t{1} << 20;

    // Notes the shared extent at `physical` on `device`, holding `length`
    // bytes of a file just counted.
    void add(std::uint64_t device, std::uint64_t physical, std::int64_t length);

    // The bytes of extents met more than once, each time after the first;
    // saturates at the 64-bit limit.
    std::int64_t countedAgain() const { return m_countedAgain; }

private:
    // By device and start: the end of each range met, ranges disjoint and
    // not touching.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t> m_met;
    std::int64_t m_countedAgain = 0;
};

} // namespace korvane
