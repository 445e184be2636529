/*
 * Holds the fixed facts of the demo computer and the basic conversions that its modelled figures
 * rest on. Moments are given as days before a stored clock, which date() turns into real times,
 * and sizes as decimal gigabytes, which bytes() turns into whole bytes. The weekly backup is the
 * one moment here that depends on the locale and time zone, and the games list takes its big
 * update from it. The constant sets and the recipe order are function-local statics, so the
 * references handed out stay valid and can be read from several threads.
 */
#include "demo/DemoScenario.h"

#include "recipes/RuleStore.h"
#include "support/Localized.h"

#include <cmath>
#include <memory>
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace korvane {

namespace {

constexpr double secondsPerDay = 86'400;

} // namespace

// The rules and the version are held by value, so the scenario does not need the store after
// construction. The games flag and the extra system data start from the defaults in the class.
DemoScenario::DemoScenario(Date now, const RuleStore& ruleStore)
    : m_now(now)
    , m_rules(ruleStore.rulesByID())
    , m_rulesetVersion(ruleStore.rulesetVersion())
    , m_aiGroups{{"~/.ollama/models", 14.1}}
{
}

PathContext DemoScenario::pathContext()
{
    // The temporary folder is the user's runtime folder, as on a live
    // Linux desktop.
    return PathContext{
        .home = std::string(homePath), .temporaryDirectory = "/run/user/1000", .systemRoot = "/"};
}

SystemInfo DemoScenario::systemInfo()
{
    // Named as the distribution a Linux desktop runs, the way the live reader
    // names one (the kernel release as its build, no release numbers of the
    // other system, a PC's processor); with a distribution named, every
    // recipe minimum counts as met.
    return SystemInfo{.osVersion = "13.2",
                      .osBuild = "6.12.57+deb13-amd64",
                      .isAppleSilicon = false,
                      .distributionName = "Debian GNU/Linux"};
}

PermissionState DemoScenario::permissions()
{
    return PermissionState{.fullDiskAccess = PermissionStatus::granted,
                           .downloadsAccess = PermissionStatus::granted,
                           .appDataEnabled = true,
                           .notifications = PermissionStatus::granted,
                           .openAtLogin = PermissionStatus::notGranted};
}

const std::set<std::string>& DemoScenario::installedBundleIDs()
{
    static const std::set<std::string> ids{
        "com.google.android.studio", "com.spotify.client",        "io.github.Figma_Linux",
        "com.microsoft.VSCode",      "com.tinyspeck.slackmacgap", "com.hnc.Discord",
        "org.signal.Signal",         "com.google.Chrome",         "org.mozilla.firefox",
        "org.mozilla.Thunderbird",   "org.telegram.desktop",      "org.gnome.DejaDup",
        "org.kde.kdenlive",          "org.gnome.Boxes",           "org.darktable.Darktable",
    };
    return ids;
}

// Each of these is also in installedBundleIDs(); keep it so, or an application would run without
// being installed.
const std::set<std::string>& DemoScenario::runningBundleIDs()
{
    static const std::set<std::string> ids{"org.mozilla.firefox", "org.mozilla.Thunderbird",
                                           "com.spotify.client"};
    return ids;
}

const std::set<std::string>& DemoScenario::protectedModelFolders()
{
    // The scenario of protected models: the model stores' folders (by name)
    // belong to a service account that this user may not read.
    static const std::set<std::string> folders{"models"};
    return folders;
}

const std::set<std::string, std::less<>>& DemoScenario::fullDiskAccessRecipeIDs()
{
    // The transparent std::less<> allows a lookup by string_view without building a string first.
    static const std::set<std::string, std::less<>> ids{"ollama.models", "lmstudio.models",
                                                        "browser.on-device-model"};
    return ids;
}

const std::array<std::string_view, 40>& DemoScenario::recipeOrder()
{
    // The type fixes the count at 40. One entry too many does not compile, but one too few does,
    // and leaves an empty id at the end, so change the number here and in the header together with
    // the list.
    static constexpr std::array<std::string_view, 40> order{
        "ollama.models",
        "lmstudio.models",
        "browser.on-device-model",
        "desktop.thumbnails",
        "flatpak.unused-runtimes",
        "snap.disabled-revisions",
        "system.swap",
        "apps.logs",
        "system.crash-reports",
        "apps.caches",
        "system.temporary-files",
        "gradle.cache",
        "android.system-images",
        "rustup.toolchains",
        "conda.environments",
        "poetry.virtualenvs",
        "huggingface.shared-files",
        "conda.packages",
        "cargo.registry",
        "go.module-cache",
        "npm.cache",
        "yarn.cache",
        "pip.cache",
        "uv.cache",
        "libvirt.images",
        "spotify.cache",
        "jetbrains.caches",
        "browsers.chrome",
        "browsers.firefox",
        "slack.cache",
        "vscode.cache",
        "dejadup.backups",
        "thunderbird.mail",
        "signal.attachments",
        "telegram.media",
        "downloads.aged",
        "android.emulators",
        "huggingface.hub",
        "apps.data",
        "apps.containers",
    };
    return order;
}

std::int64_t DemoScenario::bytes(double gigabytes)
{
    // A decimal such as 22.8 has no exact binary form, so the product may fall just short of a
    // whole number. Rounding gives 22,800,000,000, where a cast could lose a byte.
    return std::llround(gigabytes * 1'000'000'000.0);
}

Date DemoScenario::date(double daysAgo) const
{
    // Days are a fixed 86,400 seconds, so 0.5 means 43,200 seconds earlier. Across a daylight
    // saving change the local time of day shifts by the difference.
    return m_now.addingSeconds(-daysAgo * secondsPerDay);
}

std::vector<OSUpdateRecord> DemoScenario::osUpdates() const
{
    return {
        {date(75.2), "12.12", "Debian GNU/Linux 12.12"},
        {date(51.8), "13.1", "Debian GNU/Linux 13.1"},
        {date(7.25), "13.2", "Debian GNU/Linux 13.2"},
    };
}

// With now on a Friday at 10:00, the moments tried are Thursday 10:00, Wednesday 22:00, Wednesday
// 10:00 and then Tuesday 22:00, which gives 2.5. On a Tuesday from noon on, the furthest moment,
// 6.5 days back, is already a Wednesday, so no moment matches and the answer is 3 (leaving clock
// changes aside).
double DemoScenario::backupDay(const TextLocale& locale) const
{
    UErrorCode status = U_ZERO_ERROR;
    // ICU answers an unknown identifier with a zone that behaves like GMT, not with null, so a bad
    // name still yields a usable calendar.
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(locale.timeZoneIdentifier)));
    // createInstance adopts the zone, hence release(): keeping ownership here would delete it
    // twice.
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(
        zone.release(), icu::Locale(locale.localeIdentifier.c_str()), status));
    if (U_FAILURE(status) || !calendar)
        return 3;
    // Half-day moments from 1 to 6.5 days before now, nearest first.
    for (int step = 0; step < 12; ++step) {
        const double day = 1 + step * 0.5;
        // A new status for each moment, because ICU calls do nothing once they are passed a failed
        // one; a shared status would let one failure spoil all later steps.
        UErrorCode dayStatus = U_ZERO_ERROR;
        // ICU counts in milliseconds since 1970, the Date in seconds.
        calendar->setTime(date(day).secondsSince1970 * 1000.0, dayStatus);
        const int weekday = calendar->get(UCAL_DAY_OF_WEEK, dayStatus);
        // ICU numbers the weekdays from Sunday as 1, whichever day the locale starts its week
        // with, so 3 is Tuesday.
        if (U_SUCCESS(dayStatus) && weekday == 3)
            return day;
    }
    return 3;
}

// The argument picks the moment the list describes, but lastUpdated in each entry still counts
// back from now, not from that moment.
std::vector<DemoScenario::DemoGame> DemoScenario::games(double daysAgo) const
{
    if (!m_hasGames)
        return {};
    const double x = daysAgo;
    const double b = backupDay();
    // Smaller numbers are later. With the backup 2.5 days ago, a list for day 2 shows No Man's Sky
    // at 27 GB and one for day 3 at 15 GB. Its update is dated b + 0.01, about 14 minutes before
    // the backup.
    const bool afterBackup = x <= b;
    using Kind = GameCatalog::Item::Kind;
    std::vector<DemoGame> list{
        {"steam:275850", GameLauncher::steam, Kind::game, "No Man's Sky",
         ".local/share/Steam/steamapps/common/No Man's Sky", afterBackup ? 27.0 : 15.0,
         afterBackup ? 26.4 : 14.7, afterBackup ? b + 0.01 : 40.0},
        {"steam:413150", GameLauncher::steam, Kind::game, "Stardew Valley",
         ".local/share/Steam/steamapps/common/Stardew Valley", 0.6, 0.6, 60.0},
        {"steam:504230", GameLauncher::steam, Kind::game, "Celeste",
         ".local/share/Steam/steamapps/common/Celeste", 1.2, 1.2, 80.0},
        {"steam:shader-cache", GameLauncher::steam, Kind::shaderCache,
         localized("Shader cache", "Steam's shader cache, listed with the games"),
         ".local/share/Steam/steamapps/shadercache", 3.0, std::nullopt, std::nullopt},
        {"crossover:Windows Games", GameLauncher::crossOver, Kind::bottle, "Windows Games",
         ".local/share/CrossOver/Bottles/Windows Games", 28.0, std::nullopt, std::nullopt},
    };
    // The limit and the entry's last value, 3.0, are the same moment, the day the game arrives;
    // change them together, or older lists would miss a game already there or show one too early.
    if (x <= 3)
        list.push_back({"steam:1145350", GameLauncher::steam, Kind::game, "Hades II",
                        ".local/share/Steam/steamapps/common/Hades II", 9.8, 9.8, 3.0});
    return list;
}

} // namespace korvane
