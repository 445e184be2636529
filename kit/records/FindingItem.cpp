#include "records/FindingItem.h"

#include "paths/PathText.h"
#include "records/ByteCount.h"
#include "support/CheckedNumber.h"

#include <cmath>

namespace korvane {

FindingItem FindingItem::make(std::string url, std::optional<std::string> label,
                              std::int64_t logicalBytes, std::int64_t allocatedBytes,
                              std::optional<Date> modified, std::optional<Date> lastUsed,
                              std::optional<std::string> toolIdentifier, MeasurementStatus status,
                              bool isEligible, std::optional<DeviceBackupInfo> deviceBackup)
{
    std::string shown = label ? std::move(*label) : std::string(lastPathComponent(url));
    return FindingItem{std::move(url),
                       std::move(shown),
                       logicalBytes,
                       allocatedBytes,
                       modified,
                       lastUsed,
                       std::move(toolIdentifier),
                       status,
                       isEligible,
                       std::move(deviceBackup)};
}

std::string FindingItem::id() const
{
    if (!toolIdentifier) {
        return url;
    }
    return url + "#" + *toolIdentifier;
}

std::optional<Date> FindingItem::lastActivity() const
{
    return lastUsed ? lastUsed : modified;
}

std::optional<std::int64_t> FindingItem::ageDays(Date now) const
{
    const auto activity = lastActivity();
    if (!activity) {
        return std::nullopt;
    }
    return wholeDaysBetween(*activity, now);
}

std::int64_t wholeDaysBetween(Date earlier, Date now)
{
    const double days = std::trunc(now.secondsSince(earlier) / 86400.0);
    return days < 1 ? 0 : clampedInteger<std::int64_t>(days);
}

Json JsonCodec<FindingItem>::encode(const FindingItem& value)
{
    Json json = {
        {"url", toJson(value.url)},           {"label", toJson(value.label)},
        {"logicalBytes", value.logicalBytes}, {"allocatedBytes", value.allocatedBytes},
        {"status", toJson(value.status)},     {"isEligible", value.isEligible},
    };
    setOptional(json, "modified", value.modified);
    setOptional(json, "lastUsed", value.lastUsed);
    setOptional(json, "toolIdentifier", value.toolIdentifier);
    setOptional(json, "deviceBackup", value.deviceBackup);
    return json;
}

FindingItem JsonCodec<FindingItem>::decode(const JsonDecoder& decoder)
{
    FindingItem value;
    value.url = decoder.required<std::string>("url");
    value.label = decoder.required<std::string>("label");
    value.logicalBytes = requiredByteCount(decoder, "logicalBytes");
    value.allocatedBytes = requiredByteCount(decoder, "allocatedBytes");
    value.modified = decoder.optional<Date>("modified");
    value.lastUsed = decoder.optional<Date>("lastUsed");
    value.toolIdentifier = decoder.optional<std::string>("toolIdentifier");
    value.status = decoder.required<MeasurementStatus>("status");
    value.isEligible = decoder.required<bool>("isEligible");
    value.deviceBackup = decoder.optional<DeviceBackupInfo>("deviceBackup");
    return value;
}

} // namespace korvane
