#include "records/SystemInfo.h"

namespace korvane {

std::string SystemInfo::displayVersion() const
{
    if (distributionName) {
        return osVersion.empty() ? *distributionName : *distributionName + " " + osVersion;
    }
    return "macOS " + osVersion;
}

Json JsonCodec<SystemInfo>::encode(const SystemInfo& value)
{
    Json json = {
        {"osVersion", toJson(value.osVersion)},
        {"osBuild", toJson(value.osBuild)},
        {"majorVersion", value.majorVersion},
        {"minorVersion", value.minorVersion},
    };
    setOptional(json, "isAppleSilicon", value.isAppleSilicon);
    setOptional(json, "distributionName", value.distributionName);
    return json;
}

SystemInfo JsonCodec<SystemInfo>::decode(const JsonDecoder& decoder)
{
    return SystemInfo{
        decoder.required<std::string>("osVersion"),
        decoder.required<std::string>("osBuild"),
        decoder.required<int>("majorVersion"),
        decoder.required<int>("minorVersion"),
        decoder.optional<bool>("isAppleSilicon"),
        decoder.optional<std::string>("distributionName"),
    };
}

} // namespace korvane
