#pragma once

// Sizes of games kept in the home folder's Library, taken from the folder
// sizes a scan measured there instead of measuring them again.

#include "records/FolderSizes.h"
#include "records/GameFacts.h"

namespace korvane {

// `facts` with each entry whose item has home places beginning "Library/"
// sized from `folders`: when one of those places is an unreadable folder or
// lies inside one, the entry gets no bytes and couldntCheck; otherwise its
// bytes are the sum of the sizes found for the places in `folders.bytes`
// (or, for a place not there, in `folders.parts`), and none when none was
// found. Entries without such places, and every other field, are unchanged.
GameFacts libraryFolderShares(const GameFacts& facts, const FolderSizes& folders);

} // namespace korvane
