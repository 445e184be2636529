#pragma once

// The title a recipe's change is shown under: in the headline, on the home
// page, in the storage map and in the explanation of a change. An app's recipe
// whose title does not name the app is prefixed with it ("Xcode simulator
// runtimes"); a system recipe keeps its own title.

#include "records/StorageSnapshot.h"

#include <string>
#include <string_view>

namespace korvane {

struct TimelineEngine;

// The display title of recipe `ruleID`:
//  - a recipe the engine knows, owned by an application or developer tool,
//    whose title does not contain the owner's first word (letter case
//    ignored): the owner's name, a blank and the title lowered after a name
//    (catalogue key "contributor.ownerAndTitle");
//  - any other recipe the engine knows: its title;
//  - otherwise the owner name of `latest`'s measurement of it, when `latest`
//    (may be null) has one; otherwise the id itself.
std::string contributorTitle(const TimelineEngine& engine, const std::string& ruleID,
                             const StorageSnapshot* latest);

// `title` with its first character lowered to follow an owner's name, unless
// the language keeps the case of nouns (codes beginning "de" or "ja"), the
// title is empty or does not begin with an upper-case character, or its first
// word holds two or more upper-case characters (an acronym or a name such as
// macOS). Unlike a title put inside a sentence, brand names are lowered too:
// after the owner's name they would repeat it.
std::string lowercasedAfterName(std::string_view title, std::string_view languageCode);
// For the language of the installed texts.
std::string lowercasedAfterName(std::string_view title);

} // namespace korvane
