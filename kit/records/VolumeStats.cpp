#include "records/VolumeStats.h"

#include "records/ByteCount.h"
#include "support/CheckedNumber.h"

#include <algorithm>

namespace korvane {

std::int64_t VolumeStats::usedBytes() const
{
    return std::max<std::int64_t>(
        0, saturatingSubtract(saturatingSubtract(totalBytes, availableBytes),
                              std::max<std::int64_t>(0, reservedBytes.value_or(0))));
}

std::int64_t VolumeStats::usedChange(const VolumeStats& before, const VolumeStats& after)
{
    if (before.reservedBytes.has_value() == after.reservedBytes.has_value()) {
        return saturatingSubtract(after.usedBytes(), before.usedBytes());
    }
    VolumeStats earlier = before;
    VolumeStats later = after;
    earlier.reservedBytes.reset();
    later.reservedBytes.reset();
    return saturatingSubtract(later.usedBytes(), earlier.usedBytes());
}

std::int64_t VolumeStats::purgeableEstimate() const
{
    return std::max<std::int64_t>(0, saturatingSubtract(importantAvailableBytes, availableBytes));
}

double VolumeStats::usedFraction() const
{
    if (totalBytes < 1) {
        return 0;
    }
    return static_cast<double>(usedBytes()) / static_cast<double>(totalBytes);
}

Json JsonCodec<VolumeStats>::encode(const VolumeStats& value)
{
    Json json = {
        {"name", toJson(value.name)},
        {"totalBytes", value.totalBytes},
        {"availableBytes", value.availableBytes},
        {"importantAvailableBytes", value.importantAvailableBytes},
        {"opportunisticAvailableBytes", value.opportunisticAvailableBytes},
    };
    setOptional(json, "formatDescription", value.formatDescription);
    setOptional(json, "reservedBytes", value.reservedBytes);
    if (value.reservedBytes) {
        json["reservedForRoot"] = value.reservedForRoot;
    }
    return json;
}

VolumeStats JsonCodec<VolumeStats>::decode(const JsonDecoder& decoder)
{
    VolumeStats value{
        decoder.required<std::string>("name"),
        requiredByteCount(decoder, "totalBytes"),
        requiredByteCount(decoder, "availableBytes"),
        requiredByteCount(decoder, "importantAvailableBytes"),
        requiredByteCount(decoder, "opportunisticAvailableBytes"),
        decoder.optional<std::string>("formatDescription"),
        optionalByteCount(decoder, "reservedBytes"),
    };
    if (value.reservedBytes) {
        const std::optional<std::string>& format = value.formatDescription;
        value.reservedForRoot = decoder.valueOr<bool>(
            "reservedForRoot",
            format && (*format == "ext2" || *format == "ext3" || *format == "ext4"));
    }
    return value;
}

} // namespace korvane
