#include "text/ByteFormat.h"

#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "support/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace korvane::ByteFormat {

namespace {

constexpr std::string_view minusSign = "\u2212";
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();

enum class Unit { kilobytes, megabytes, gigabytes, terabytes };

constexpr std::int64_t divisor(Unit unit)
{
    switch (unit) {
    case Unit::kilobytes:
        return 1'000;
    case Unit::megabytes:
        return 1'000'000;
    case Unit::gigabytes:
        return 1'000'000'000;
    case Unit::terabytes:
        return 1'000'000'000'000;
    }
    return 1;
}

// The magnitude of a count as a count: the most negative value gives the
// largest positive one.
std::int64_t clampedMagnitude(std::int64_t value)
{
    return static_cast<std::int64_t>(std::min<std::uint64_t>(magnitude(value), int64Max));
}

std::string unitText(Unit unit, const std::string& number)
{
    switch (unit) {
    case Unit::kilobytes:
        return localized("%@ KB", "A size in kilobytes; the placeholder is the number, e.g. 12",
                         {number});
    case Unit::megabytes:
        return localized("%@ MB", "A size in megabytes; the placeholder is the number, e.g. 850",
                         {number});
    case Unit::gigabytes:
        return localized("%@ GB", "A size in gigabytes; the placeholder is the number, e.g. 29.7",
                         {number});
    case Unit::terabytes:
        return localized("%@ TB", "A size in terabytes; the placeholder is the number, e.g. 1.2",
                         {number});
    }
    return number;
}

Unit unitFor(std::int64_t magnitude)
{
    if (magnitude >= divisor(Unit::terabytes)) {
        return Unit::terabytes;
    }
    if (magnitude >= divisor(Unit::gigabytes)) {
        return Unit::gigabytes;
    }
    if (magnitude >= divisor(Unit::megabytes)) {
        return Unit::megabytes;
    }
    return Unit::kilobytes;
}

// Division rounded towards minus infinity, with the remainder in [0, step).
struct FlooredQuotient {
    std::int64_t quotient;
    std::int64_t remainder;
};

FlooredQuotient flooredDivision(std::int64_t value, std::int64_t step)
{
    std::int64_t quotient = value / step;
    std::int64_t remainder = value % step;
    if (remainder < 0) {
        quotient -= 1;
        remainder += step;
    }
    return {quotient, remainder};
}

// Division rounded to the nearest whole number, halves away from zero.
std::int64_t roundedDivision(std::int64_t value, std::int64_t step)
{
    const std::int64_t quotient = value / step;
    const std::uint64_t twiceRemainder = 2 * magnitude(value % step);
    if (twiceRemainder >= static_cast<std::uint64_t>(step)) {
        return value < 0 ? quotient - 1 : quotient + 1;
    }
    return quotient;
}

// `magnitudeText` (the size text of the change's magnitude) with the sign of
// the change: "+" for growth, U+2212 for shrinkage, none for zero.
std::string withChangeSign(std::int64_t change, std::string magnitudeText)
{
    if (change > 0) {
        return "+" + magnitudeText;
    }
    if (change < 0) {
        return std::string(minusSign) + magnitudeText;
    }
    return magnitudeText;
}

} // namespace

std::string string(std::int64_t bytes, const TextLocale& locale)
{
    const std::int64_t size = clampedMagnitude(bytes);
    if (size == 0) {
        return unitText(Unit::kilobytes, NumberText::whole(0, locale));
    }
    if (size < divisor(Unit::kilobytes)) {
        return localizedPlural("%lld byte", "%lld bytes", bytes, "A size under one kilobyte");
    }
    const Unit unit = unitFor(size);
    const double value = static_cast<double>(size) / static_cast<double>(divisor(unit));
    std::string number = NumberText::decimal(value, value < 100 ? 1 : 0, locale);
    if (bytes < 0) {
        number.insert(0, "-");
    }
    return unitText(unit, number);
}

std::string signed_(std::int64_t bytes, const TextLocale& locale)
{
    return withChangeSign(bytes, sizeOfChange(bytes, locale));
}

std::string sizeOfChange(std::int64_t bytes, const TextLocale& locale)
{
    return string(clampedMagnitude(bytes), locale);
}

std::string estimate(std::int64_t bytes, const TextLocale& locale)
{
    return localized("About %@", "An estimated size, e.g. About 4.2 GB", {string(bytes, locale)});
}

std::string total(std::int64_t bytes, bool isComplete, const TextLocale& locale)
{
    if (isComplete) {
        return string(bytes, locale);
    }
    if (bytes > 0) {
        return localized("At least %@",
                         "A size whose measurement did not finish, e.g. At least 5 GB",
                         {string(bytes, locale)});
    }
    return localized("Size unknown", "Shown in place of a size that could not be measured");
}

double gigabytes(std::int64_t bytes)
{
    return static_cast<double>(bytes) / 1e9;
}

std::int64_t bytesFromGigabytes(double gigabytes)
{
    return clampedInteger<std::int64_t>(std::round(gigabytes * 1e9));
}

std::int64_t bytesFromMegabytes(double megabytes)
{
    return clampedInteger<std::int64_t>(std::round(megabytes * 1e6));
}

RoundedBreakdown breakdown(std::int64_t total, std::span<const std::int64_t> parts,
                           const TextLocale& locale)
{
    std::int64_t largest = clampedMagnitude(total);
    for (const std::int64_t part : parts) {
        largest = std::max(largest, clampedMagnitude(part));
    }

    RoundedBreakdown result;
    result.parts.reserve(parts.size());

    if (largest < divisor(Unit::kilobytes) || largest >= divisor(Unit::terabytes)) {
        result.total = string(clampedMagnitude(total), locale);
        for (const std::int64_t part : parts) {
            result.parts.push_back(signed_(part, locale));
        }
        result.totalRoundsToZero = total == 0;
        return result;
    }

    // Below 10^12 every value is below 1,000 units, so counts of steps are small.
    const Unit unit = unitFor(largest);
    const std::int64_t unitBytes = divisor(unit);
    const int digits = largest / unitBytes < 100 ? 1 : 0;
    const std::int64_t stepsPerUnit = digits == 1 ? 10 : 1;
    const std::int64_t step = unitBytes / stepsPerUnit;

    const std::int64_t totalSteps = roundedDivision(total, step);
    std::vector<std::int64_t> partSteps(parts.size());
    std::vector<std::int64_t> remainders(parts.size());
    std::int64_t partStepsSum = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto [quotient, remainder] = flooredDivision(parts[i], step);
        partSteps[i] = quotient;
        remainders[i] = remainder;
        partStepsSum = saturatingAdd(partStepsSum, quotient);
    }

    // Hand out the shortfall one step at a time, largest remainder first
    // (earlier parts first among equals) when steps are missing, in the
    // reverse order when there are too many; whole rounds over the list
    // first, then what is left to the head of the order.
    const std::int64_t shortfall = saturatingSubtract(totalSteps, partStepsSum);
    if (!parts.empty() && shortfall != 0) {
        std::vector<std::size_t> order(parts.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return remainders[a] > remainders[b];
        });
        if (shortfall < 0) {
            std::reverse(order.begin(), order.end());
        }
        const auto count = static_cast<std::uint64_t>(parts.size());
        const std::uint64_t steps = magnitude(shortfall);
        const auto everyPart =
            static_cast<std::int64_t>(std::min<std::uint64_t>(steps / count, int64Max));
        const std::uint64_t leftOver = steps % count;
        const std::int64_t direction = shortfall > 0 ? 1 : -1;
        for (std::size_t position = 0; position < order.size(); ++position) {
            const std::int64_t extra = saturatingAdd(everyPart, std::int64_t{position < leftOver});
            std::int64_t& value = partSteps[order[position]];
            value = saturatingAdd(value, direction * extra);
        }
    }

    const auto stepText = [&](std::int64_t steps) {
        const double value =
            static_cast<double>(magnitude(steps)) / static_cast<double>(stepsPerUnit);
        return unitText(unit, NumberText::decimal(value, digits, locale));
    };
    result.total = stepText(totalSteps);
    for (const std::int64_t steps : partSteps) {
        result.parts.push_back(withChangeSign(steps, stepText(steps)));
    }
    result.totalRoundsToZero = totalSteps == 0;
    return result;
}

} // namespace korvane::ByteFormat
