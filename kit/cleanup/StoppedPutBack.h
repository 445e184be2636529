#pragma once

// A put back stopped part way can leave the item back at its former place
// while the Trash still shows it: stopped between its move and the write of
// what it did, its Trash record stays with nothing under its name in
// files/; stopped inside a move by link (file systems without
// RENAME_NOREPLACE, platform::moveEntry), the item keeps a second name in
// files/, under its Trash name or the hidden name its old one takes for
// that moment. The clean-up's put back and an operation's put back both ask
// this before they move anything, so that the next Put Back finishes what
// the stop left, whichever record it is.

#include "cleanup/TrashOperating.h"
#include "helper-core/ItemIdentity.h"

#include <optional>
#include <string>

namespace korvane {

// Whether the item that moved to `trashPath` (of identity `moved`, when the
// record kept it) is at `originalPath` again, left so by a stopped put back:
// nothing at its Trash place and the very item at its former place, or the
// file at its Trash place being the same file (one inode) as the one at its
// former place. What the stop left in the Trash then goes (its record, its
// second name: TrashOperating::removeUnusedRecords), and a second name that
// cannot go means it is not back yet. The former place is found as a move
// back finds it: its folder's links resolved.
bool isBackAfterStoppedPutBack(const TrashOperating& trash, const std::string& trashPath,
                               const std::string& originalPath,
                               const std::optional<ItemIdentity>& moved);

} // namespace korvane
