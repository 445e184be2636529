#pragma once

// The order in which a file manager lists names: letter case ignored, accents
// and other marks counted, runs of digits compared by their value ("File 2"
// before "File 10"), and letters ordered by the locale's alphabet.

#include "support/TextLocale.h"

#include <compare>
#include <memory>
#include <string_view>

namespace korvane {

// A comparator of names; copies share the one collator, which is immutable and
// so safe to use from several threads at once. Build one per sort or list, not
// one per comparison. Names that are not valid UTF-8 compare as if each
// ill-formed sequence were U+FFFD.
class NaturalOrder {
public:
    explicit NaturalOrder(const TextLocale& locale);

    // The natural order alone: "photo" and "Photo" are equivalent.
    std::weak_ordering compare(std::string_view a, std::string_view b) const;

    // A strict total order for sorting: the natural order, then the bytes for
    // names it holds equivalent, so a sorted list comes out the same every time.
    bool operator()(std::string_view a, std::string_view b) const;

private:
    struct Collation;
    std::shared_ptr<const Collation> m_collation; // none if ICU failed: byte order
};

} // namespace korvane
