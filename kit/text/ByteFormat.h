#pragma once

// The one formatter of byte counts: every size a person reads goes through
// here, so screens, notifications and reports agree on units and wording.
//
// Units are decimal (1 KB = 1,000 bytes). Numbers follow the locale's
// separators; the words come from the installed text catalogue. Each function
// takes the locale and defaults to the process-wide one.
//
// Byte counts are signed 64-bit; every value, the most negative included,
// formats without overflow.

#include "support/TextLocale.h"
#include "text/RoundedBreakdown.h"

#include <cstdint>
#include <span>
#include <string>

namespace korvane::ByteFormat {

// The size text: "0 KB", "999 bytes" ("1 byte"), "1.5 KB", "123 KB", "2.5 GB",
// "1 TB". The unit is picked from the magnitude (TB from 10^12, GB from 10^9,
// MB from 10^6, KB from 1,000); one fraction digit below 100 in the unit and
// none from 100 on, ties to even, zero fractions hidden. A negative count gets
// a hyphen-minus: "-1.5 KB", "-500 bytes". The most negative count formats as
// the largest positive one with the minus in front.
std::string string(std::int64_t bytes, const TextLocale& locale = TextLocale::current());

// A change: "+1.5 KB" for growth, U+2212 and the magnitude for shrinkage
// ("−1.5 KB"), the plain size for zero. (Named with an underscore as `signed`
// is a keyword.)
std::string signed_(std::int64_t bytes, const TextLocale& locale = TextLocale::current());

// The size of a change without its sign: "1.5 GB" for both growth and
// shrinkage of 1.5 GB. The most negative count gives the largest size.
std::string sizeOfChange(std::int64_t bytes, const TextLocale& locale = TextLocale::current());

// "About 4.2 GB".
std::string estimate(std::int64_t bytes, const TextLocale& locale = TextLocale::current());

// A measured size: complete, the size text; incomplete and above zero,
// "At least 5 GB"; incomplete and zero or below, "Size unknown".
std::string total(std::int64_t bytes, bool isComplete,
                  const TextLocale& locale = TextLocale::current());

// The count in decimal gigabytes.
double gigabytes(std::int64_t bytes);

// Decimal gigabytes or megabytes as whole bytes, rounded half away from zero.
// Amounts beyond the 64-bit range give its nearest limit; not-a-number gives 0.
std::int64_t bytesFromGigabytes(double gigabytes);
std::int64_t bytesFromMegabytes(double megabytes);

// The total and the parts (changes, which may be negative) in one unit chosen
// from the largest magnitude among them, the parts rounded so that they add up
// to the rounded total (largest remainders first). When that magnitude is
// below 1,000 or from 10^12 on, each value is formatted on its own instead.
// The total shows without a sign; parts carry "+" or U+2212, a zero part none.
RoundedBreakdown breakdown(std::int64_t total, std::span<const std::int64_t> parts,
                           const TextLocale& locale = TextLocale::current());

} // namespace korvane::ByteFormat
