/*
 * Decides from configured addresses whether a release page can be offered, opens it on request and
 * words the matching privacy texts. UpdateConfiguration filters the raw entries, the controller
 * derives its mode once at construction, and both texts follow that mode. UpdateReminderState is
 * separate bookkeeping that the controller only holds and hands out.
 */
#include "UpdateController.h"

#include "support/Localized.h"
#include "system/UsageCounts.h"

#include <QDesktopServices>
#include <QUrl>

namespace korvane::app {

std::optional<std::string> UpdateConfiguration::httpsURL(const std::optional<std::string>& text)
{
    // QUrl lower-cases the scheme, so the written form is checked first.
    if (!text || !text->starts_with("https:")) {
        return std::nullopt;
    }
    const QUrl url(QString::fromStdString(*text), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != "https" || url.host().isEmpty()) {
        return std::nullopt;
    }
    // The text goes back as written, not as QUrl normalises it.
    return text;
}

UpdateConfiguration UpdateConfiguration::make(std::optional<std::string> feedURL,
                                              std::optional<std::string> publicKey,
                                              std::optional<std::string> releasesURL)
{
    UpdateConfiguration configuration;
    configuration.feedURL = httpsURL(feedURL);
    if (publicKey) {
        // Only spaces and tabs are trimmed: two blanks, abc and a tab give first 2, last 4 and a
        // length of 3. A key of blanks alone leaves the field empty.
        const auto first = publicKey->find_first_not_of(" \t");
        if (first != std::string::npos) {
            const auto last = publicKey->find_last_not_of(" \t");
            configuration.publicKey = publicKey->substr(first, last - first + 1);
        }
    }
    configuration.releasesURL = httpsURL(releasesURL);
    return configuration;
}

UpdateReminderState::Decision UpdateReminderState::noteAvailable(const std::string& version,
                                                                 bool showNow)
{
    // An update shown at once leaves the state untouched, so the same version can still be
    // announced later.
    if (showNow) {
        return Decision::showNow;
    }
    availableVersion = version;
    // insert() tells whether the version is new to this run: 2.1 gives notify the first time and
    // nothing the second. clear() keeps the set, so the version isn't announced again after it.
    return notifiedVersions.insert(version).second ? Decision::notify : Decision::nothing;
}

UpdateController::UpdateController(const UpdateConfiguration& configuration, QObject* parent)
    : QObject(parent)
{
    // No in-app updater exists in this build: an updater's feed and key do
    // not change the mode.
    if (configuration.releasesURL) {
        m_mode = Mode::releasePage;
        m_releasePage = configuration.releasesURL;
    }
}

bool UpdateController::checkForUpdates()
{
    // Checked again because the constructor takes the configuration as given, which need not have
    // come from make().
    const auto page = UpdateConfiguration::httpsURL(m_releasePage);
    if (m_mode != Mode::releasePage || !page) {
        return false;
    }
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(*page), QUrl::StrictMode));
}

void UpdateController::showUpdate()
{
}

std::string UpdateController::networkStatement(const UsageCountsSetting& usageCounts) const
{
    std::string statement;
    if (m_mode == Mode::releasePage) {
        // The trailing space joins this to the usage-counts text that follows.
        statement = localized("Check for Updates… opens the release page in your browser. ",
                              "Privacy screen: what Korvane sends over the network");
    }
    return statement + usageCounts.statement();
}

std::string UpdateController::policySentence() const
{
    if (m_mode != Mode::releasePage)
        return {};
    return localized("A check for updates, only when you choose Check for Updates: it opens the "
                     "release page in your browser.",
                     "Privacy Policy: what leaves the computer, a list item");
}

} // namespace korvane::app
