#pragma once

// Sets environment variables for one test and restores them (or their
// absence) when it ends, so that code reading HOME and the XDG folders sees a
// fixture home.

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace korvane::testing {

class EnvironmentOverride {
public:
    EnvironmentOverride() = default;
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

    void set(const char* name, const std::string& value)
    {
        remember(name);
        ::setenv(name, value.c_str(), 1);
    }
    void unset(const char* name)
    {
        remember(name);
        ::unsetenv(name);
    }
    // HOME and the XDG base folders of a home at `home`; the runtime folder
    // at `runtime` when given, else none.
    void useHome(const std::string& home, const std::optional<std::string>& runtime = std::nullopt)
    {
        set("HOME", home);
        set("XDG_CACHE_HOME", home + "/.cache");
        set("XDG_CONFIG_HOME", home + "/.config");
        set("XDG_DATA_HOME", home + "/.local/share");
        set("XDG_STATE_HOME", home + "/.local/state");
        if (runtime)
            set("XDG_RUNTIME_DIR", *runtime);
        else
            unset("XDG_RUNTIME_DIR");
    }

    ~EnvironmentOverride()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    void remember(const char* name)
    {
        if (!m_saved.contains(name)) {
            const char* old = std::getenv(name);
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
    }

    std::map<std::string, std::optional<std::string>> m_saved;
};

} // namespace korvane::testing
