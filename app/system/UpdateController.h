#pragma once

// How the application keeps itself up to date. This build has no in-app
// updater and no package-manager integration, and never runs downloaded
// code: it offers the release page (opened in the browser) when one is
// configured as an https address, and nothing otherwise.
//
// Main thread only.

#include <QObject>
#include <optional>
#include <set>
#include <string>

namespace korvane::app {

struct UsageCountsSetting;

// The addresses that decide how to update, read from the application's
// information entries by the caller.
struct UpdateConfiguration {
    std::optional<std::string> feedURL;   // an updater's feed (https only)
    std::optional<std::string> publicKey; // the updater's key, trimmed
    std::optional<std::string> releasesURL;

    // Keeps each address only when it is https (the scheme written so) with a
    // host, and the key only when something is left after trimming blanks.
    static UpdateConfiguration make(std::optional<std::string> feedURL,
                                    std::optional<std::string> publicKey,
                                    std::optional<std::string> releasesURL);

    // `text` when it is a non-empty address whose scheme is exactly "https"
    // and that has a host; none otherwise.
    static std::optional<std::string> httpsURL(const std::optional<std::string>& text);

    bool usesUpdateFramework() const { return feedURL && publicKey; }

    bool operator==(const UpdateConfiguration&) const = default;
};

// A waiting update announced while the user was away, and the versions
// already announced by notification in this run.
struct UpdateReminderState {
    enum class Decision { showNow, notify, nothing };

    std::optional<std::string> availableVersion;
    std::set<std::string> notifiedVersions;

    Decision noteAvailable(const std::string& version, bool showNow);
    void clear() { availableVersion.reset(); }
};

class UpdateController : public QObject {
    Q_OBJECT
public:
    enum class Mode { releasePage, updateFramework, unavailable };

    explicit UpdateController(const UpdateConfiguration& configuration, QObject* parent = nullptr);

    Mode mode() const { return m_mode; }
    // The release page in releasePage mode.
    const std::optional<std::string>& releasePage() const { return m_releasePage; }
    bool canCheckForUpdates() const { return m_mode == Mode::releasePage; }
    UpdateReminderState& reminder() { return m_reminder; }

    // "Check for Updates…": opens the release page in the browser; false
    // when there is none or the desktop refused.
    bool checkForUpdates();
    // Shows a waiting update; only an in-app updater has one, so this does
    // nothing here.
    void showUpdate();

    // What the application sends over the network, for the privacy screens:
    // the update check, then what `usageCounts` says of the counts.
    std::string networkStatement(const UsageCountsSetting& usageCounts) const;
    // The Privacy Policy's sentence on checking for updates, as this copy
    // checks: opening the release page when it has one; empty (the sentence
    // left out, as networkStatement leaves it out) when it has no way to.
    std::string policySentence() const;

private:
    Mode m_mode = Mode::unavailable;
    std::optional<std::string> m_releasePage;
    UpdateReminderState m_reminder;
};

} // namespace korvane::app
