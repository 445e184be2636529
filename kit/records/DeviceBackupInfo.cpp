#include "records/DeviceBackupInfo.h"

#include "support/TrimmedText.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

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

// The trimmed text under `key`; none when missing, not text, or empty.
std::optional<std::string> textFor(const platform::PropertyListValue::Dictionary& info,
                                   std::string_view key)
{
    const auto it = info.find(key);
    if (it == info.end()) {
        return std::nullopt;
    }
    const auto text = it->second.stringValue();
    if (!text) {
        return std::nullopt;
    }
    std::string kept = trimmedWhiteSpace(*text);
    if (kept.empty()) {
        return std::nullopt;
    }
    return kept;
}

std::string upperCased(const std::string& text)
{
    std::string result;
    icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale::getRoot()).toUTF8String(result);
    return result;
}

} // namespace

std::optional<DeviceBackupInfo>
DeviceBackupInfo::read(const platform::PropertyListValue::Dictionary& info)
{
    DeviceBackupInfo backup;
    backup.deviceName = textFor(info, "Device Name");
    if (!backup.deviceName) {
        backup.deviceName = textFor(info, "Display Name");
    }
    backup.productName = textFor(info, "Product Name");
    backup.productType = textFor(info, "Product Type");
    backup.deviceID = textFor(info, "Unique Identifier");
    if (!backup.deviceID) {
        backup.deviceID = textFor(info, "Target Identifier");
    }
    if (backup.deviceID) {
        backup.deviceID = upperCased(*backup.deviceID);
    }
    if (const auto it = info.find("Last Backup Date"); it != info.end()) {
        backup.lastBackupDate = it->second.dateValue();
    }
    if (backup == DeviceBackupInfo{}) {
        return std::nullopt;
    }
    return backup;
}

std::optional<DeviceBackupInfo> DeviceBackupInfo::readContentsOf(const std::string& folder)
{
    // Like any reader of the file, follow a link to it; only regular files are read.
    platform::PropertyListReadOptions options;
    options.followsSymbolicLinks = true;
    const auto list = platform::readPropertyList(folder + "/Info.plist", options);
    if (!list) {
        return std::nullopt;
    }
    const auto* info = list->dictionaryValue();
    if (!info) {
        return std::nullopt;
    }
    return read(*info);
}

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
        decoder.optional<std::string>("deviceName"),  decoder.optional<std::string>("productName"),
        decoder.optional<std::string>("productType"), decoder.optional<std::string>("deviceID"),
        decoder.optional<Date>("lastBackupDate"),
    };
}

} // namespace korvane
