#include "cleanup/DeviceBackupReader.h"

#include "cleanup/internal/ToolText.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace korvane::DeviceBackupReader {

namespace {

std::optional<std::string> textFor(const platform::PropertyListValue::Dictionary& dictionary,
                                   std::string_view key)
{
    const auto found = dictionary.find(key);
    if (found == dictionary.end()) {
        return std::nullopt;
    }
    const std::optional<std::string> value = found->second.stringValue();
    if (!value) {
        return std::nullopt;
    }
    std::string text = internal::trimmedWhiteSpace(*value);
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

std::string uppercased(const std::string& text)
{
    std::string result;
    icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale::getRoot()).toUTF8String(result);
    return result;
}

} // namespace

std::optional<DeviceBackupInfo> read(const platform::PropertyListValue::Dictionary& dictionary)
{
    DeviceBackupInfo info;
    info.deviceName = textFor(dictionary, "Device Name");
    if (!info.deviceName) {
        info.deviceName = textFor(dictionary, "Display Name");
    }
    info.productName = textFor(dictionary, "Product Name");
    info.productType = textFor(dictionary, "Product Type");
    std::optional<std::string> identifier = textFor(dictionary, "Unique Identifier");
    if (!identifier) {
        identifier = textFor(dictionary, "Target Identifier");
    }
    if (identifier) {
        info.deviceID = uppercased(*identifier);
    }
    if (const auto date = dictionary.find("Last Backup Date"); date != dictionary.end()) {
        info.lastBackupDate = date->second.dateValue();
    }
    if (info == DeviceBackupInfo{}) {
        return std::nullopt;
    }
    return info;
}

std::optional<DeviceBackupInfo> readFolder(const std::string& backupFolder)
{
    const auto list = platform::readPropertyList(backupFolder + "/Info.plist");
    if (!list) {
        return std::nullopt;
    }
    const auto* dictionary = list->dictionaryValue();
    if (!dictionary) {
        return std::nullopt;
    }
    return read(*dictionary);
}

} // namespace korvane::DeviceBackupReader
