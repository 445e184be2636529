#include "records/SizeMeasurement.h"

#include "records/ByteCount.h"
#include "support/CheckedNumber.h"

#include <algorithm>

namespace korvane {

namespace {

// The later (or earlier) of two optional dates; absent only when both are.
std::optional<Date> pick(std::optional<Date> a, std::optional<Date> b, bool later)
{
    if (!a) {
        return b;
    }
    if (!b) {
        return a;
    }
    return later ? std::max(*a, *b) : std::min(*a, *b);
}

} // namespace

void SizeMeasurement::add(const SizeMeasurement& other)
{
    logicalBytes = saturatingAdd(logicalBytes, other.logicalBytes);
    allocatedBytes = saturatingAdd(allocatedBytes, other.allocatedBytes);
    itemCount = saturatingAdd(itemCount, other.itemCount);
    cloneCandidateBytes = saturatingAdd(cloneCandidateBytes, other.cloneCandidateBytes);
    hardLinksSkipped = saturatingAdd(hardLinksSkipped, other.hardLinksSkipped);
    unreadableCount = saturatingAdd(unreadableCount, other.unreadableCount);
    if (other.cloudOnlyBytes) {
        cloudOnlyBytes = saturatingAdd(cloudOnlyBytes.value_or(0), *other.cloudOnlyBytes);
    }
    newestModification = pick(newestModification, other.newestModification, true);
    oldestModification = pick(oldestModification, other.oldestModification, false);
}

void SizeMeasurement::subtract(std::int64_t allocated, std::int64_t logical)
{
    allocatedBytes = std::max<std::int64_t>(0, saturatingSubtract(allocatedBytes, allocated));
    logicalBytes = std::max<std::int64_t>(0, saturatingSubtract(logicalBytes, logical));
}

double SizeMeasurement::cloneCandidateFraction() const
{
    if (allocatedBytes <= 0) {
        return 0;
    }
    return static_cast<double>(cloneCandidateBytes) / static_cast<double>(allocatedBytes);
}

Json JsonCodec<SizeMeasurement>::encode(const SizeMeasurement& value)
{
    Json json = {
        {"logicalBytes", value.logicalBytes},
        {"allocatedBytes", value.allocatedBytes},
        {"itemCount", value.itemCount},
        {"cloneCandidateBytes", value.cloneCandidateBytes},
        {"hardLinksSkipped", value.hardLinksSkipped},
        {"unreadableCount", value.unreadableCount},
    };
    setOptional(json, "newestModification", value.newestModification);
    setOptional(json, "oldestModification", value.oldestModification);
    setOptional(json, "cloudOnlyBytes", value.cloudOnlyBytes);
    return json;
}

SizeMeasurement JsonCodec<SizeMeasurement>::decode(const JsonDecoder& decoder)
{
    SizeMeasurement value;
    value.logicalBytes = requiredByteCount(decoder, "logicalBytes");
    value.allocatedBytes = requiredByteCount(decoder, "allocatedBytes");
    value.itemCount = requiredByteCount(decoder, "itemCount");
    value.cloneCandidateBytes = requiredByteCount(decoder, "cloneCandidateBytes");
    value.hardLinksSkipped = requiredByteCount(decoder, "hardLinksSkipped");
    value.newestModification = decoder.optional<Date>("newestModification");
    value.oldestModification = decoder.optional<Date>("oldestModification");
    value.unreadableCount = requiredByteCount(decoder, "unreadableCount");
    value.cloudOnlyBytes = optionalByteCount(decoder, "cloudOnlyBytes");
    return value;
}

} // namespace korvane
