#include "records/ScanCoverage.h"

#include "records/ByteCount.h"
#include "support/Localized.h"

#include <algorithm>

namespace korvane {

ScanCoverage::Level ScanCoverage::level() const
{
    if (enabledTiers.contains(AccessTier::fullDiskAccess) && skippedForAccess.empty() &&
        partialRuleCount == 0) {
        return Level::full;
    }
    if (enabledTiers.size() > 1) {
        return Level::extended;
    }
    return Level::limited;
}

std::optional<double> ScanCoverage::classifiedFraction() const
{
    if (!usedBytes || *usedBytes <= 0) {
        return std::nullopt;
    }
    return std::min(1.0, static_cast<double>(classifiedBytes) / static_cast<double>(*usedBytes));
}

std::string title(ScanCoverage::Level level)
{
    constexpr std::string_view comment = "How many places a scan could read";
    switch (level) {
    case ScanCoverage::Level::limited:
        return localized("Limited coverage", comment);
    case ScanCoverage::Level::extended:
        return localized("Extended coverage", comment);
    case ScanCoverage::Level::full:
        return localized("Full coverage", comment);
    }
    return {};
}

Json JsonCodec<ScanCoverage>::encode(const ScanCoverage& value)
{
    Json json = {
        {"enabledTiers", toJson(value.enabledTiers)},
        {"measuredRuleCount", value.measuredRuleCount},
        {"skippedForAccess", toJson(value.skippedForAccess)},
        {"partialRuleCount", value.partialRuleCount},
        {"classifiedBytes", value.classifiedBytes},
    };
    setOptional(json, "usedBytes", value.usedBytes);
    return json;
}

ScanCoverage JsonCodec<ScanCoverage>::decode(const JsonDecoder& decoder)
{
    return ScanCoverage{
        decoder.required<std::set<AccessTier>>("enabledTiers"),
        requiredByteCount(decoder, "measuredRuleCount"),
        decoder.required<std::vector<std::string>>("skippedForAccess"),
        requiredByteCount(decoder, "partialRuleCount"),
        requiredByteCount(decoder, "classifiedBytes"),
        optionalByteCount(decoder, "usedBytes"),
    };
}

} // namespace korvane
