/*
 * Orders names with an ICU collator that the constructor sets up once and that copies of the
 * comparator then share. Sorting enters through operator(), which asks compare() first and settles
 * its ties by bytes. compare() itself falls back to byte order when there is no collator or ICU
 * reports an error for the pair, so callers always get an ordering.
 */
#include "support/NaturalOrder.h"

#include "support/internal/IcuText.h"

#include <climits>
#include <unicode/coll.h>

namespace korvane {

struct NaturalOrder::Collation {
    std::unique_ptr<icu::Collator> collator;
};

namespace {

icu::StringPiece piece(std::string_view text)
{
    // Collation never looks past INT32_MAX bytes; no name comes near it.
    const auto length = text.size() > static_cast<std::size_t>(INT32_MAX)
                            ? INT32_MAX
                            : static_cast<int32_t>(text.size());
    return icu::StringPiece(text.data(), length);
}

std::weak_ordering byteOrder(std::string_view a, std::string_view b)
{
    // Bytes compare as unsigned values, so any non-ASCII UTF-8 text sorts after ASCII.
    const auto order = a <=> b;
    return order < 0   ? std::weak_ordering::less
           : order > 0 ? std::weak_ordering::greater
                       : std::weak_ordering::equivalent;
}

} // namespace

NaturalOrder::NaturalOrder(const TextLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(internal::icuLocale(locale), status));
    if (U_FAILURE(status) || !collator) {
        return;
    }
    // Secondary strength: base letters and accents count, letter case does not.
    collator->setStrength(icu::Collator::SECONDARY);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    if (U_FAILURE(status)) {
        return;
    }
    // Set only once every step has succeeded, so compare() never meets a collator without the
    // numeric setting.
    m_collation = std::make_shared<const Collation>(Collation{std::move(collator)});
}

std::weak_ordering NaturalOrder::compare(std::string_view a, std::string_view b) const
{
    if (!m_collation) {
        return byteOrder(a, b);
    }
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = m_collation->collator->compareUTF8(piece(a), piece(b), status);
    if (U_FAILURE(status)) {
        return byteOrder(a, b);
    }
    return result == UCOL_LESS      ? std::weak_ordering::less
           : result == UCOL_GREATER ? std::weak_ordering::greater
                                    : std::weak_ordering::equivalent;
}

bool NaturalOrder::operator()(std::string_view a, std::string_view b) const
{
    const auto order = compare(a, b);
    if (order != 0) {
        return order < 0;
    }
    // "Photo" and "photo" tie above; here 'P' (0x50) is less than 'p' (0x70), so "Photo" comes
    // first.
    return a < b;
}

} // namespace korvane
