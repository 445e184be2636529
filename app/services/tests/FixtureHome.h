/*
 * Redirects the process's environment and standard user defaults into a temporary folder, and
 * undoes this when the fixture ends. Both are shared by the whole process, so a fixture must exist
 * before the code under test looks up its folders, and tests using one cannot run side by side in
 * a process.
 */
#pragma once

// A home folder of the test's own: HOME and the XDG folders point into a
// temporary folder for the fixture's lifetime and are restored afterwards,
// and the standard user defaults live in it.

#include "services/UserDefaults.h"
#include "testing/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace korvane::app::testing {

class FixtureHome {
public:
    FixtureHome()
    {
        // Symbolic links are resolved once here, so paths compare equal with those from code that
        // resolves them itself.
        m_root = std::filesystem::canonical(m_dir.path());
        m_home = (m_root / "home").string();
        std::filesystem::create_directories(m_home);
        set("HOME", m_home);
        set("XDG_CACHE_HOME", m_home + "/.cache");
        set("XDG_CONFIG_HOME", m_home + "/.config");
        set("XDG_DATA_HOME", m_home + "/.local/share");
        set("XDG_STATE_HOME", m_home + "/.local/state");
        set("XDG_RUNTIME_DIR", "");
        UserDefaults::setStandard(std::make_shared<UserDefaults>(
            m_home + "/.config/Korvane", std::string(UserDefaults::standardDomain)));
    }
    ~FixtureHome()
    {
        // Runs before the members are destroyed, so the defaults are detached while their folder
        // still exists.
        UserDefaults::setStandard(nullptr);
        for (const auto& [name, value] : m_saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    FixtureHome(const FixtureHome&) = delete;
    FixtureHome& operator=(const FixtureHome&) = delete;

    const std::filesystem::path& root() const { return m_root; }
    const std::string& home() const { return m_home; }
    std::string dataHome() const { return m_home + "/.local/share"; }
    std::string historyPath() const { return dataHome() + "/Korvane/history.sqlite"; }

private:
    void set(const char* name, const std::string& value)
    {
        // Only the first value is kept; a second call for the same name would otherwise save the
        // fixture's own value. An empty optional records that the variable was unset.
        if (!m_saved.contains(name)) {
            const char* old = std::getenv(name);
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        // An empty value means unset, as for XDG_RUNTIME_DIR.
        if (value.empty()) {
            ::unsetenv(name);
        } else {
            ::setenv(name, value.c_str(), 1);
        }
    }

    korvane::testing::TempDir m_dir;
    std::filesystem::path m_root;
    std::string m_home;
    std::map<std::string, std::optional<std::string>> m_saved;
};

} // namespace korvane::app::testing
