#pragma once

// The user's preferences: one JSON file per domain in $XDG_CONFIG_HOME/Korvane/
// ("<domain>.json"), read once when made and rewritten whole, atomically, on
// every change. Values keep their JSON types: an integer reads back as an
// integer, a real number as a real number.
//
// The argument domain comes first: "-Key value" pairs of the launch arguments
// override the stored values for this run without being stored.
//
// Thread safety: every member may be called from any thread.

#include "support/Json.h"

#include <QStringList>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::app {

struct DefaultsError {
    enum class Kind {
        folder, // the folder of the domain's file could not be made
        write,  // the file could not be written or put in place
    };
    Kind kind = Kind::write;
    std::string detail;

    bool operator==(const DefaultsError&) const = default;
    std::string description() const;
};

class UserDefaults {
public:
    using ArgumentDomain = std::map<std::string, std::string, std::less<>>;

    // The application's own domain.
    static constexpr std::string_view standardDomain = "app.korvane.Korvane";

    // The domain `domain` stored in `folder`, under `arguments`.
    UserDefaults(std::string folder, std::string domain, ArgumentDomain arguments = {});

    // $XDG_CONFIG_HOME/Korvane (by default ~/.config/Korvane).
    static std::string liveFolder();

    // The process's standard defaults: the one set with setStandard(), else
    // the application's own domain in liveFolder(), made on first use with
    // the running application's launch arguments (none without one).
    static std::shared_ptr<UserDefaults> standard();
    // Replaces the standard defaults (the program at start, tests with a
    // fixture's); null goes back to the live ones, made again on next use.
    static void setStandard(std::shared_ptr<UserDefaults> defaults);
    // The "-Key value" pairs of a program's arguments (the program's name first);
    // a later pair of the same key wins.
    static ArgumentDomain argumentDomain(const QStringList& arguments);

    const std::string& filePath() const { return m_filePath; }

    // The value under `key`: the argument domain's (a string), else the stored one.
    std::optional<nlohmann::json> value(std::string_view key) const;
    // The Boolean under `key`, only when a Boolean is stored there.
    std::optional<bool> storedBool(std::string_view key) const;

    // Typed readings, lenient like the system's preferences: a string "YES",
    // "true" or a non-zero number reads as true; a numeric string as a number.
    bool boolValue(std::string_view key) const;
    std::optional<std::int64_t> integerValue(std::string_view key) const;
    std::optional<double> doubleValue(std::string_view key) const;
    // A string, or the text of a number.
    std::optional<std::string> stringValue(std::string_view key) const;

    // Stores `value` under `key` (null removes it) and writes the file. On
    // failure nothing changes, in memory or on disk.
    std::expected<void, DefaultsError> set(std::string_view key, nlohmann::json value);
    std::expected<void, DefaultsError> remove(std::string_view key);
    // Removes every stored value of the domain.
    std::expected<void, DefaultsError> clear();

private:
    std::expected<void, DefaultsError> write(const nlohmann::json& values) const;

    std::string m_folder;
    std::string m_filePath;
    ArgumentDomain m_arguments;
    mutable std::mutex m_mutex;
    nlohmann::json m_values; // an object
};

} // namespace korvane::app
