#include "platform/PropertyList.h"

#include "platform/UniqueFd.h"
#include "platform/internal/PropertyListShape.h"
#include "platform/internal/XmlPropertyList.h"
#include "support/Localized.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {

namespace {

// Property-list dates count seconds from 2001-01-01 00:00:00 UTC.
constexpr double referenceDateSince1970 = 978307200.0;

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using OwnedPlist = std::unique_ptr<void, PlistFree>;

// Copies a libplist node of a binary list into a value; none for a kind we do
// not represent (UID, or a bare key), a text holding a NUL, or nesting beyond
// `depthLeft`.
std::optional<PropertyListValue> convert(plist_t node, std::size_t depthLeft)
{
    switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        std::string value = text ? std::string(text, length) : std::string();
        if (value.find('\0') != std::string::npos) {
            return std::nullopt; // a NUL would cut a name or path short
        }
        return PropertyListValue::string(std::move(value));
    }
    case PLIST_UINT: {
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return PropertyListValue::integer(static_cast<std::int64_t>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return PropertyListValue::real(value);
    }
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return PropertyListValue::boolean(value != 0);
    }
    case PLIST_DATE: {
        std::int32_t seconds = 0;
        std::int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        return PropertyListValue::date(Date::fromSecondsSince1970(referenceDateSince1970 + seconds +
                                                                  microseconds / 1'000'000.0));
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        return PropertyListValue::data(bytes ? std::string(bytes, length) : std::string());
    }
    case PLIST_ARRAY: {
        if (depthLeft == 0) {
            return std::nullopt;
        }
        PropertyListValue::Array values;
        values.reserve(plist_array_get_size(node));
        plist_array_iter iterator = nullptr;
        plist_array_new_iter(node, &iterator);
        for (;;) {
            plist_t item = nullptr;
            plist_array_next_item(node, iterator, &item);
            if (!item) {
                break;
            }
            auto value = convert(item, depthLeft - 1);
            if (!value) {
                std::free(iterator);
                return std::nullopt;
            }
            values.push_back(std::move(*value));
        }
        std::free(iterator);
        return PropertyListValue::array(std::move(values));
    }
    case PLIST_DICT: {
        if (depthLeft == 0) {
            return std::nullopt;
        }
        PropertyListValue::Dictionary values;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iterator, &key, &item);
            if (!item) {
                std::free(key);
                break;
            }
            std::string keyText = key ? key : "";
            std::free(key);
            auto value = convert(item, depthLeft - 1);
            if (!value) {
                std::free(iterator);
                return std::nullopt;
            }
            values.insert_or_assign(std::move(keyText), std::move(*value));
        }
        std::free(iterator);
        return PropertyListValue::dictionary(std::move(values));
    }
    default:
        return std::nullopt;
    }
}

PropertyListError errorFromOpen(int error, bool followsSymbolicLinks)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return PropertyListError::notFound;
    case EACCES:
    case EPERM:
        return PropertyListError::accessDenied;
    case ELOOP:
        return followsSymbolicLinks ? PropertyListError::notFound
                                    : PropertyListError::notARegularFile;
    case ENXIO:
    case EISDIR:
        return PropertyListError::notARegularFile;
    default:
        return PropertyListError::unreadable;
    }
}

} // namespace

std::string description(PropertyListError error)
{
    switch (error) {
    case PropertyListError::notFound:
        return localized("The property list doesn't exist.",
                         "Error reading a settings file of an app or the system");
    case PropertyListError::accessDenied:
        return localized("Korvane isn't allowed to read the property list.",
                         "Error reading a settings file of an app or the system");
    case PropertyListError::notARegularFile:
        return localized("The property list isn't a regular file.",
                         "Error reading a settings file of an app or the system");
    case PropertyListError::tooLarge:
        return localized("The property list is too large to read.",
                         "Error reading a settings file of an app or the system");
    case PropertyListError::unreadable:
        return localized("The property list couldn't be read.",
                         "Error reading a settings file of an app or the system");
    case PropertyListError::untrusted:
        return localized("The property list could have been changed by someone other than its "
                         "owner, so Korvane ignores it.",
                         "Error reading a settings file of an app or the system");
    case PropertyListError::malformed:
        return localized("The property list is damaged or isn't a property list.",
                         "Error reading a settings file of an app or the system");
    }
    return {};
}

PropertyListValue::PropertyListValue(Storage storage)
    : m_storage(std::move(storage))
{
}

PropertyListValue PropertyListValue::string(std::string value)
{
    return PropertyListValue(Storage(std::in_place_type<std::string>, std::move(value)));
}
PropertyListValue PropertyListValue::integer(std::int64_t value)
{
    return PropertyListValue(Storage(std::in_place_type<std::int64_t>, value));
}
PropertyListValue PropertyListValue::real(double value)
{
    return PropertyListValue(Storage(std::in_place_type<double>, value));
}
PropertyListValue PropertyListValue::boolean(bool value)
{
    return PropertyListValue(Storage(std::in_place_type<bool>, value));
}
PropertyListValue PropertyListValue::date(Date value)
{
    return PropertyListValue(Storage(std::in_place_type<Date>, value));
}
PropertyListValue PropertyListValue::data(std::string bytes)
{
    return PropertyListValue(Storage(std::in_place_type<Data>, Data{std::move(bytes)}));
}
PropertyListValue PropertyListValue::array(Array values)
{
    return PropertyListValue(Storage(std::make_shared<const Array>(std::move(values))));
}
PropertyListValue PropertyListValue::dictionary(Dictionary values)
{
    return PropertyListValue(Storage(std::make_shared<const Dictionary>(std::move(values))));
}

PropertyListValue::Kind PropertyListValue::kind() const
{
    return static_cast<Kind>(m_storage.index());
}

std::optional<std::string> PropertyListValue::stringValue() const
{
    if (const auto* value = std::get_if<std::string>(&m_storage)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<std::int64_t> PropertyListValue::integerValue() const
{
    if (const auto* value = std::get_if<std::int64_t>(&m_storage)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<double> PropertyListValue::realValue() const
{
    if (const auto* value = std::get_if<double>(&m_storage)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<bool> PropertyListValue::booleanValue() const
{
    if (const auto* value = std::get_if<bool>(&m_storage)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<Date> PropertyListValue::dateValue() const
{
    if (const auto* value = std::get_if<Date>(&m_storage)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<std::string> PropertyListValue::dataValue() const
{
    if (const auto* value = std::get_if<Data>(&m_storage)) {
        return value->bytes;
    }
    return std::nullopt;
}

const PropertyListValue::Array* PropertyListValue::arrayValue() const
{
    if (const auto* value = std::get_if<std::shared_ptr<const Array>>(&m_storage)) {
        return value->get();
    }
    return nullptr;
}

const PropertyListValue::Dictionary* PropertyListValue::dictionaryValue() const
{
    if (const auto* value = std::get_if<std::shared_ptr<const Dictionary>>(&m_storage)) {
        return value->get();
    }
    return nullptr;
}

const PropertyListValue* PropertyListValue::find(std::string_view key) const
{
    const Dictionary* values = dictionaryValue();
    if (!values) {
        return nullptr;
    }
    const auto found = values->find(key);
    return found == values->end() ? nullptr : &found->second;
}

std::optional<std::string> PropertyListValue::stringFor(std::string_view key) const
{
    const PropertyListValue* value = find(key);
    return value ? value->stringValue() : std::nullopt;
}

bool PropertyListValue::operator==(const PropertyListValue& other) const
{
    if (m_storage.index() != other.m_storage.index()) {
        return false;
    }
    if (const Array* values = arrayValue()) {
        return *values == *other.arrayValue();
    }
    if (const Dictionary* values = dictionaryValue()) {
        return *values == *other.dictionaryValue();
    }
    return m_storage == other.m_storage;
}

std::expected<PropertyListValue, PropertyListError>
parsePropertyList(std::string_view bytes, const PropertyListLimits& limits)
{
    if (bytes.empty()) {
        return std::unexpected(PropertyListError::malformed);
    }
    if (bytes.size() > limits.maximumBytes || bytes.size() > UINT32_MAX) {
        return std::unexpected(PropertyListError::tooLarge);
    }
    if (!internal::looksBinary(bytes)) {
        auto value = internal::parseXmlPropertyList(bytes, limits.maximumDepth);
        if (!value) {
            return std::unexpected(PropertyListError::malformed);
        }
        return std::move(*value);
    }
    if (!internal::binaryShapeIsAcceptable(bytes, limits.maximumDepth, limits.maximumNodeCount)) {
        return std::unexpected(PropertyListError::malformed);
    }
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    const OwnedPlist owned(root);
    if (!root) {
        return std::unexpected(PropertyListError::malformed);
    }
    auto value = convert(root, limits.maximumDepth);
    if (!value) {
        return std::unexpected(PropertyListError::malformed);
    }
    return std::move(*value);
}

std::expected<PropertyListValue, PropertyListError>
readPropertyList(const std::string& path, const PropertyListReadOptions& options)
{
    return readPropertyListAt(AT_FDCWD, path, options);
}

std::expected<PropertyListValue, PropertyListError>
readPropertyListAt(int folder, const std::string& name, const PropertyListReadOptions& options)
{
    // O_NONBLOCK keeps a pipe from blocking the open; it is refused below.
    int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (!options.followsSymbolicLinks) {
        flags |= O_NOFOLLOW;
    }
    const UniqueFd file(::openat(folder, name.c_str(), flags));
    if (!file) {
        return std::unexpected(errorFromOpen(errno, options.followsSymbolicLinks));
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        return std::unexpected(PropertyListError::unreadable);
    }
    if (!S_ISREG(status.st_mode)) {
        return std::unexpected(PropertyListError::notARegularFile);
    }
    if (options.requiredOwner &&
        (status.st_uid != *options.requiredOwner || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)) {
        return std::unexpected(PropertyListError::untrusted);
    }
    const std::size_t maximum = options.limits.maximumBytes;
    if (status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > maximum) {
        return std::unexpected(PropertyListError::tooLarge);
    }
    // Read at most one byte past the cap, so that a file that grew since the
    // status was taken is still refused rather than cut short.
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > maximum) {
                return std::unexpected(PropertyListError::tooLarge);
            }
            bytes.resize(std::min(bytes.size() * 2, maximum + 1));
        }
        const ssize_t count = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(PropertyListError::unreadable);
        }
        if (count == 0) {
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    if (filled > maximum) {
        return std::unexpected(PropertyListError::tooLarge);
    }
    bytes.resize(filled);
    return parsePropertyList(bytes, options.limits);
}

} // namespace korvane::platform
