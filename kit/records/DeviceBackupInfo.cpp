#include "records/DeviceBackupInfo.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace korvane {

namespace {

// Bytes of the leading run of letters (any script) of `text`; an invalid
// sequence ends the run.
std::size_t leadingLetterRunLength(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    while (offset < length) {
        const std::int32_t start = offset;
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        if (c < 0 || !u_isalpha(c)) {
            return static_cast<std::size_t>(start);
        }
    }
    return text.size();
}

} // namespace

std::optional<std::string> DeviceBackupInfo::displayName() const
{
    if (deviceName) {
        return deviceName;
    }
    if (!productName) {
        return std::nullopt;
    }
    const std::string_view run(productName->data(), leadingLetterRunLength(*productName));
    static constexpr std::array<std::string_view, 3> families{"iPhone", "iPad", "iPod"};
    for (std::string_view family : families) {
        if (run == family) {
            return std::string(run);
        }
    }
    return productName;
}

Json JsonCodec<DeviceBackupInfo>::encode(const DeviceBackupInfo& value)
{
    Json json = Json::object();
    setOptional(json, "deviceName", value.deviceName);
    setOptional(json, "productName", value.productName);
    setOptional(json, "productType", value.productType);
    setOptional(json, "deviceID", value.deviceID);
    setOptional(json, "lastBackupDate", value.lastBackupDate);
    return json;
}

DeviceBackupInfo JsonCodec<DeviceBackupInfo>::decode(const JsonDecoder& decoder)
{
    decoder.object(); // must be an object, even an empty one
    return DeviceBackupInfo{
        decoder.optional<std::string>("deviceName"),
        decoder.optional<std::string>("productName"),
        decoder.optional<std::string>("productType"),
        decoder.optional<std::string>("deviceID"),
        decoder.optional<Date>("lastBackupDate"),
    };
}

} // namespace korvane
