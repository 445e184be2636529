#include "system/SimulatorInventory.h"

#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "support/InternetDateTime.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace korvane {

namespace {

using OrderedJson = nlohmann::ordered_json;

// The parsed document, or a discarded value when the bytes are not JSON.
OrderedJson parsed(std::string_view bytes)
{
    return OrderedJson::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
}

// The text under `key`; none when missing, not text, or holding a NUL
// ("\u0000" decodes to one), which would cut a path or an identifier short
// wherever the system reads it.
std::optional<std::string> text(const OrderedJson& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    auto value = found->get<std::string>();
    if (value.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return value;
}

// A byte count from a JSON number: finite, not negative, within 64 bits; a
// fraction is dropped. Any other value is no count.
std::optional<std::int64_t> byteCount(const OrderedJson& value)
{
    if (value.is_number_unsigned()) {
        return checkedCast<std::int64_t>(value.get<std::uint64_t>());
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        return number < 0 ? std::nullopt : std::optional(number);
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (!std::isfinite(number) || number < 0) {
            return std::nullopt;
        }
        return exactInteger<std::int64_t>(std::trunc(number));
    }
    return std::nullopt;
}

std::string lowercasedASCII(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

// The pieces of `text` between `separator`s, empty pieces dropped.
std::vector<std::string_view> pieces(std::string_view text, char separator)
{
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) {
            result.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return result;
}

} // namespace

std::string SimulatorDevice::runtimeName() const
{
    const auto dotted = pieces(runtimeIdentifier, '.');
    if (dotted.empty()) {
        return runtimeIdentifier;
    }
    const std::string_view last = dotted.back();
    const auto parts = pieces(last, '-');
    if (parts.empty()) {
        return std::string(last);
    }
    std::string name(parts.front());
    name += ' ';
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (i > 1) {
            name += '.';
        }
        name += parts[i];
    }
    return name;
}

namespace SimulatorInventory {

std::string platformName(std::string_view platformIdentifier, std::string_view runtimeIdentifier)
{
    const std::string platform = lowercasedASCII(platformIdentifier);
    if (platform.find("iphone") != std::string::npos) {
        return "iOS";
    }
    if (platform.find("watch") != std::string::npos) {
        return "watchOS";
    }
    if (platform.find("appletv") != std::string::npos) {
        return "tvOS";
    }
    if (platform.find("xr") != std::string::npos || platform.find("vision") != std::string::npos) {
        return "visionOS";
    }
    if (runtimeIdentifier.find("iOS") != std::string_view::npos) {
        return "iOS";
    }
    if (runtimeIdentifier.find("watchOS") != std::string_view::npos) {
        return "watchOS";
    }
    if (runtimeIdentifier.find("tvOS") != std::string_view::npos) {
        return "tvOS";
    }
    if (runtimeIdentifier.find("xrOS") != std::string_view::npos ||
        runtimeIdentifier.find("visionOS") != std::string_view::npos) {
        return "visionOS";
    }
    return localized("Simulator",
                     "A simulator platform Korvane doesn't recognise, before its version");
}

std::optional<SimulatorRuntime> runtime(const OrderedJson& entry)
{
    if (!entry.is_object()) {
        return std::nullopt;
    }
    auto identifier = text(entry, "identifier");
    if (!identifier) {
        return std::nullopt;
    }
    SimulatorRuntime runtime;
    runtime.platform = platformName(text(entry, "platformIdentifier").value_or(""),
                                    text(entry, "runtimeIdentifier").value_or(""));
    runtime.identifier = std::move(*identifier);
    runtime.version = text(entry, "version").value_or("");
    runtime.build = text(entry, "build");
    if (const auto size = entry.find("sizeBytes"); size != entry.end()) {
        runtime.sizeBytes = byteCount(*size);
    }
    if (const auto lastUsed = text(entry, "lastUsedAt")) {
        runtime.lastUsed = parseInternetDateTime(*lastUsed);
    }
    runtime.path = text(entry, "path");
    if (const auto deletable = entry.find("deletable");
        deletable != entry.end() && deletable->is_boolean()) {
        runtime.deletable = deletable->get<bool>();
    }
    return runtime;
}

std::vector<SimulatorRuntime> runtimes(std::string_view standardOutput)
{
    const OrderedJson document = parsed(standardOutput);
    if (!document.is_object()) {
        return {};
    }
    std::vector<SimulatorRuntime> result;
    for (const auto& [key, entry] : document.items()) {
        if (auto record = runtime(entry)) {
            result.push_back(std::move(*record));
        }
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const SimulatorRuntime& a, const SimulatorRuntime& b) {
                         return a.displayName() < b.displayName();
                     });
    return result;
}

std::vector<SimulatorDevice> devices(std::string_view standardOutput)
{
    const OrderedJson document = parsed(standardOutput);
    if (!document.is_object()) {
        return {};
    }
    const auto devicesByRuntime = document.find("devices");
    if (devicesByRuntime == document.end() || !devicesByRuntime->is_object()) {
        return {};
    }
    std::vector<SimulatorDevice> result;
    for (const auto& [runtimeIdentifier, entries] : devicesByRuntime->items()) {
        if (!entries.is_array()) {
            continue;
        }
        for (const auto& entry : entries) {
            if (!entry.is_object()) {
                continue;
            }
            auto udid = text(entry, "udid");
            if (!udid) {
                continue;
            }
            SimulatorDevice device;
            device.udid = std::move(*udid);
            device.name =
                text(entry, "name")
                    .value_or(localized("Simulator", "A simulator device without a name"));
            device.runtimeIdentifier = runtimeIdentifier;
            if (const auto available = entry.find("isAvailable");
                available != entry.end() && available->is_boolean()) {
                device.isAvailable = available->get<bool>();
            }
            result.push_back(std::move(device));
        }
    }
    return result;
}

} // namespace SimulatorInventory

} // namespace korvane
