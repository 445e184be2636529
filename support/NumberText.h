#pragma once

// Numbers for showing to a person, in the conventions of a locale: its decimal
// separator, grouping separator and grouping sizes ("1,234.5" in en_US,
// "1.234,5" in de_DE, "1’234.5" in de_CH).

#include "support/TextLocale.h"

#include <cstdint>
#include <string>

namespace korvane::NumberText {

// `value` with grouping and zero to `maxFractionDigits` fraction digits
// (clamped to 0...15): rounded to the nearest value at that precision, ties to
// even (2.25 with one digit gives 2.2, 2.35 gives 2.4), and trailing zero
// fractions not shown (2.0 gives 2). Negative values carry the locale's minus
// sign. Not-a-number and infinities give the locale's texts for them.
std::string decimal(double value, int maxFractionDigits, const TextLocale& locale);

// A whole number with grouping ("1,234,567" in en_US).
std::string whole(std::int64_t value, const TextLocale& locale);

} // namespace korvane::NumberText
