#pragma once

// Lists of names joined as the locale writes them: "A, B, and C" in en_US,
// "A, B et C" in fr, "A, B und C" in de.

#include "support/TextLocale.h"

#include <span>
#include <string>

namespace korvane::ListText {

// The names joined into one "and" list by the locale's rules: no names give the
// empty text, one name gives itself. Names are inserted as they are, never read
// as patterns; each ill-formed UTF-8 sequence in them becomes U+FFFD.
std::string conjunction(std::span<const std::string> names, const TextLocale& locale);

// The same as one "or" list: "A, B, or C" in en_US.
std::string disjunction(std::span<const std::string> names, const TextLocale& locale);

} // namespace korvane::ListText
