#pragma once

// Property lists (XML and binary) read into an immutable value tree.
//
// Binary lists are parsed with libplist and XML lists by a strict reader of
// our own (internal/XmlPropertyList.h), and both are copied into
// PropertyListValue, so the result owns everything and may be shared between
// threads. Input from outside is never trusted: files above the size cap are
// refused before they are read whole, nesting deeper than the limit and binary
// lists whose shared objects would expand beyond the node limit are refused
// before libplist sees them (its parser and its free routine recurse without
// bound), a scalar whose text is not exactly of its kind (an integer past 64
// bits, with characters other than white space around it or a sign it cannot
// have, a real that is not finite, a date that does not exist, invalid
// base64, anything inside <true></true>) is an error rather than a guessed
// value, no text or key may hold a
// NUL, an XML list must be UTF-8 throughout, and every failure is a
// PropertyListError, never a crash.

#include "support/Date.h"

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvane::platform {

enum class PropertyListError {
    notFound,        // nothing at the path
    accessDenied,    // the file may not be read
    notARegularFile, // a folder, device, pipe, or a symbolic link that was not to be followed
    tooLarge,        // larger than the size cap
    unreadable,      // reading failed part way
    malformed,       // not a property list, or nested or shared beyond the limits
    untrusted,       // not owned by the required owner, or writable by others
};

// A user-facing description of the error.
std::string description(PropertyListError error);

class PropertyListValue {
public:
    enum class Kind { string, integer, real, boolean, date, data, array, dictionary };

    using Array = std::vector<PropertyListValue>;
    using Dictionary = std::map<std::string, PropertyListValue, std::less<>>;

    // Bytes of a <data> value.
    struct Data {
        std::string bytes;
        bool operator==(const Data&) const = default;
    };

    static PropertyListValue string(std::string value);
    static PropertyListValue integer(std::int64_t value);
    static PropertyListValue real(double value);
    static PropertyListValue boolean(bool value);
    static PropertyListValue date(Date value);
    static PropertyListValue data(std::string bytes);
    static PropertyListValue array(Array values);
    static PropertyListValue dictionary(Dictionary values);

    Kind kind() const;

    // Each accessor gives the value when it has that kind, else none.
    std::optional<std::string> stringValue() const;
    // Integers are 64-bit two's complement as stored; a value written above
    // the signed range reads as negative.
    std::optional<std::int64_t> integerValue() const;
    std::optional<double> realValue() const;
    std::optional<bool> booleanValue() const;
    std::optional<Date> dateValue() const;
    std::optional<std::string> dataValue() const;
    const Array* arrayValue() const;           // null unless an array
    const Dictionary* dictionaryValue() const; // null unless a dictionary

    // The value under `key` when this is a dictionary holding it, else null.
    const PropertyListValue* find(std::string_view key) const;
    // The text under `key` when this is a dictionary and that value is text.
    std::optional<std::string> stringFor(std::string_view key) const;

    bool operator==(const PropertyListValue& other) const;

private:
    using Storage = std::variant<std::string, std::int64_t, double, bool, Date, Data,
                                 std::shared_ptr<const Array>, std::shared_ptr<const Dictionary>>;
    explicit PropertyListValue(Storage storage);
    Storage m_storage;
};

struct PropertyListLimits {
    std::size_t maximumBytes = 8 * 1024 * 1024;
    std::size_t maximumDepth = 512;         // nested arrays and dictionaries
    std::size_t maximumNodeCount = 1 << 20; // values after expanding shared binary objects
};

struct PropertyListReadOptions {
    // A symbolic link as the last component is refused unless this is set.
    bool followsSymbolicLinks = false;
    PropertyListLimits limits;
    // When set, the file is read only when it belongs to this user and
    // neither its group nor others may write it (untrusted otherwise): for
    // settings that count only when an administrator wrote them.
    std::optional<std::uint32_t> requiredOwner;
};

// Parses an XML or binary property list held in memory.
std::expected<PropertyListValue, PropertyListError>
parsePropertyList(std::string_view bytes, const PropertyListLimits& limits = {});

// Reads and parses the file at `path`. Only regular files are read; the size is
// checked from the open file before reading, and again while reading in case
// the file grows. Never blocks on a pipe.
std::expected<PropertyListValue, PropertyListError>
readPropertyList(const std::string& path, const PropertyListReadOptions& options = {});

// The same for the file `name` inside the open folder `folder`, for callers
// that reach the file through descriptors.
std::expected<PropertyListValue, PropertyListError>
readPropertyListAt(int folder, const std::string& name,
                   const PropertyListReadOptions& options = {});

} // namespace korvane::platform
