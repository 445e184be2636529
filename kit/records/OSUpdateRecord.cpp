#include "records/OSUpdateRecord.h"

#include "support/CheckedNumber.h"

#include <cmath>

namespace korvane {

std::string OSUpdateRecord::id() const
{
    const auto seconds = clampedInteger<std::int64_t>(std::trunc(date.secondsSince1970));
    return version + "@" + std::to_string(seconds);
}

Json JsonCodec<OSUpdateRecord>::encode(const OSUpdateRecord& value)
{
    return Json{
        {"date", toJson(value.date)},
        {"version", toJson(value.version)},
        {"displayName", toJson(value.displayName)},
    };
}

OSUpdateRecord JsonCodec<OSUpdateRecord>::decode(const JsonDecoder& decoder)
{
    return OSUpdateRecord{
        decoder.required<Date>("date"),
        decoder.required<std::string>("version"),
        decoder.required<std::string>("displayName"),
    };
}

} // namespace korvane
