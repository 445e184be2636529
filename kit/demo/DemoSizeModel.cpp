// The demo Mac's storage over the last 90 days: recipe sizes, application
// data, home folders, unexplained space and the startup volume built from
// them. Every expression keeps the order of its operations so the figures are
// the same to the last bit on every machine (this area is built without
// contracted multiply-adds).

#include "demo/DemoScenario.h"
#include "system/VolumeInspector.h"

#include <functional>
#include <unordered_map>

namespace korvane {

namespace {

using Curve = double (*)(double x);

double constant(double value)
{
    return value;
}

// Recipe curves by id, at x days before now.
const std::unordered_map<std::string_view, Curve>& recipeCurves()
{
    static const std::unordered_map<std::string_view, Curve> curves{
        {"apple-intelligence.models",
         [](double x) {
             if (x > 51.5)
                 return 0.0;
             if (x > 13)
                 return 14.1;
             if (x > 6)
                 return 0.0;
             return 14.1;
         }},
        {"apple-intelligence.siri-assets", [](double) { return constant(2.8); }},
        {"apple.translation-assets", [](double x) { return x <= 40 ? 1.1 : 0.0; }},
        {"apple-intelligence.caches", [](double) { return constant(0.16); }},
        {"macos.mobile-assets",
         [](double x) {
             return x <= 7 ? x * (-0.0071) + 6.45 : (x - 7) * (-0.004) + 6.4003000000000005;
         }},
        {"macos.update-downloads", [](double x) { return (x > 7.2 && x <= 9) ? 12.0 : 0.0; }},
        {"macos.swap", [](double) { return constant(4.0); }},
        {"macos.user-logs", [](double x) { return x <= 7 ? 1.4 : (90 - x) * 0.3 / 83 + 1.1; }},
        {"macos.crash-reports", [](double) { return constant(0.3); }},
        {"macos.app-caches",
         [](double x) { return x <= 7 ? x * (-0.02) + 9.8 : (x - 7) * (-0.01) + 9.66; }},
        {"macos.temporary-files", [](double) { return constant(0.6); }},
        {"xcode.derived-data",
         [](double x) {
             if (x > 24)
                 return (x - 24) * (-0.16) + 18.4;
             if (x > 7)
                 return (24 - x) * 7.5 / 17;
             return (7 - x) * 0.05714285714285715 + 7.5;
         }},
        {"xcode.archives", [](double) { return constant(3.2); }},
        {"xcode.device-support", [](double x) { return x > 30 ? 9.4 : 13.9; }},
        {"xcode.simulator-runtimes", [](double x) { return x > 4 ? 18.4 : 28.0; }},
        {"xcode.simulator-devices",
         [](double x) {
             return x <= 7 ? x * (-0.014285714285714287) + 7.1 : (x - 7) * (-0.01) + 7.0;
         }},
        {"xcode.simulator-caches", [](double) { return constant(2.1); }},
        {"xcode.previews", [](double) { return constant(1.3); }},
        {"swiftpm.cache", [](double) { return constant(1.9); }},
        {"homebrew.cache", [](double) { return constant(2.3); }},
        {"npm.cache", [](double) { return constant(1.6); }},
        {"yarn.cache", [](double) { return constant(0.8); }},
        {"pip.cache", [](double) { return constant(0.4); }},
        {"uv.cache", [](double) { return constant(1.2); }},
        {"docker.desktop",
         [](double x) {
             return x <= 7 ? x * (-0.04285714285714286) + 22.8 : (x - 7) * (-0.05) + 22.5;
         }},
        {"spotify.cache",
         [](double x) { return x <= 7 ? x * (-0.03) + 5.6 : (x - 7) * (-0.028) + 5.39; }},
        {"adobe.media-cache", [](double x) { return x > 2 ? 6.1 : 10.9; }},
        {"browsers.chrome", [](double) { return constant(1.4); }},
        {"apple.safari-cache", [](double) { return constant(0.6); }},
        {"slack.cache", [](double) { return constant(0.9); }},
        {"vscode.cache", [](double) { return constant(0.7); }},
        {"apple.device-backups", [](double) { return constant(38.0); }},
        {"apple.mail-downloads", [](double) { return constant(0.5); }},
        {"apple.messages-attachments", [](double) { return constant(7.6); }},
        {"apple.icloud-drive", [](double) { return constant(4.2); }},
        {"downloads.aged", [](double) { return constant(3.9); }},
        {"android.emulators", [](double) { return constant(9.7); }},
        {"huggingface.hub", [](double) { return constant(9.6); }},
        {"library.app-containers", [](double) { return constant(11.2); }},
    };
    return curves;
}

double testHarnessFolder(double x)
{
    return x > 2 ? 3.2 : 13.0;
}

// The application-data folders in their table order, which is also the
// order their sizes are added in.
std::vector<std::pair<std::string, double>> orderedAppDataFolders(double x, double steam)
{
    return {
        {"Library/Application Support/Figma", 1.2},
        {"Library/Application Support/Code", 1.4},
        {"Library/Application Support/com.example.RetiredEditor", 2.6},
        {"Library/Application Support/Steam", steam + 6.4},
        {"Library/Application Support/CrossOver", 28.0},
        {"Library/Application Support/zoom.us", 3.2},
        {"Library/Application Support/com.example.TestHarness", testHarnessFolder(x)},
        {"Library/Containers/net.whatsapp.WhatsApp", 4.9},
        {"Library/Containers/com.tinyspeck.slackmacgap", 2.0},
        {"Library/Group Containers/ZB4K7QW2NH.com.example.retired-notes", 4.3},
    };
}

std::vector<std::pair<std::string, double>> orderedSubfolders(double x)
{
    const double m = 7 - x >= 0 ? 7 - x : 0;
    return {
        {"Movies/videos_rendered", x > 1.5 ? 6.3 : 18.8},
        {"Movies/Final Cut Projects", 1.5},
        {"Pictures/Photos Library.photoslibrary", 15.0},
        {"Pictures/Work", x > 0.9 ? 3.4000000000000004 : 6.5},
        {"Projects/app", m * 0.17 + 3.0},
        {"Projects/website", 0.8},
        {"Music/Music", 1.2},
        {"Documents/Work", 3.1},
        {"Documents/Books", 1.0},
        {"Documents/Taxes", 0.3},
        {"Desktop/Screenshots", 1.4},
    };
}

std::vector<std::pair<std::string, double>> orderedTopLevel(double downloads)
{
    return {{"Movies", 0.4}, {"Pictures", 0.2}, {"Desktop", 0.7}, {"Downloads", downloads + 1.1}};
}

} // namespace

double DemoScenario::gigabytes(std::string_view ruleID, double daysAgo) const
{
    if (ruleID == "library.application-data")
        return testHarnessGrowth(daysAgo) + 14.8 + gamesGigabytes(daysAgo);
    const auto& curves = recipeCurves();
    const auto found = curves.find(ruleID);
    return found == curves.end() ? 0.0 : found->second(daysAgo);
}

std::map<std::string, double> DemoScenario::appDataFolders(double daysAgo) const
{
    const auto ordered = orderedAppDataFolders(daysAgo, steamGigabytes(daysAgo));
    return {ordered.begin(), ordered.end()};
}

DemoScenario::PersonalFolders DemoScenario::personalFolders(double daysAgo,
                                                            double downloadsGigabytes) const
{
    const auto subfolders = orderedSubfolders(daysAgo);
    const auto topLevel = orderedTopLevel(downloadsGigabytes);
    return {{subfolders.begin(), subfolders.end()}, {topLevel.begin(), topLevel.end()}};
}

double DemoScenario::testHarnessGrowth(double daysAgo) const
{
    return daysAgo <= 2 ? 9.8 : 0.0;
}

double DemoScenario::gamesGigabytes(double daysAgo) const
{
    double sum = 0;
    for (const DemoGame& game : games(daysAgo))
        sum = sum + game.gigabytes;
    return sum;
}

double DemoScenario::steamGigabytes(double daysAgo) const
{
    double sum = 0;
    for (const DemoGame& game : games(daysAgo))
        if (game.launcher == GameLauncher::steam)
            sum = sum + game.gigabytes;
    return sum;
}

double DemoScenario::personalGigabytes(double daysAgo) const
{
    double subfolders = 0;
    for (const auto& [key, value] : orderedSubfolders(daysAgo))
        subfolders = subfolders + value;
    double topLevel = 0;
    for (const auto& [key, value] : orderedTopLevel(0))
        if (key != "Downloads")
            topLevel = topLevel + value;
    double appData = 0;
    for (const auto& [key, value] : orderedAppDataFolders(daysAgo, steamGigabytes(daysAgo)))
        appData = appData + value;
    return subfolders + topLevel + appData;
}

double DemoScenario::otherGigabytes(double daysAgo) const
{
    const double x = daysAgo;
    double v = (90 - x) * 0.08 + 179.2;
    double held = 0;
    if (x > 23.6 && x <= 24)
        held = 18.4; // the cleared DerivedData waiting in the Trash
    else if (x > 23 && x <= 23.6)
        held = 1.5; // still referenced by an APFS snapshot
    else if (x > 11 && x <= 13)
        held = 14.1; // the models in the holding folder
    v = v + held;
    v = v + personalGigabytes(x);
    v = v - personalGigabytes(0);
    v = v + (x <= backupDay() ? 14.0 : 0.0); // local Time Machine snapshots
    v = v - testHarnessGrowth(x);
    v = v - gamesGigabytes(x);
    v = v + gamesGigabytes(0);
    v = v - gamesGigabytes(90);
    v = v + m_extraSystemDataGigabytes;
    return v;
}

VolumeStats DemoScenario::volume(double daysAgo, std::int64_t freedBytes) const
{
    double recipes = 0;
    for (std::string_view id : recipeOrder())
        recipes = recipes + gigabytes(id, daysAgo);
    const std::int64_t used = bytes(recipes + otherGigabytes(daysAgo)) - freedBytes;
    const std::int64_t total =
        m_extraSystemDataGigabytes > 0 ? hugeSystemDataTotalBytes : standardTotalBytes;
    const std::int64_t available = total - used;
    const double snapshots = daysAgo <= backupDay() ? 14.0 : 0.0;
    const double purgeableSpace = daysAgo > 20 ? 13.5 : 12.5;
    const std::int64_t purgeable = bytes(snapshots + purgeableSpace);
    // Named as the live program names a startup disk without a label.
    return VolumeStats{.name = VolumeInspector::startupDiskName(),
                       .totalBytes = total,
                       .availableBytes = available,
                       .importantAvailableBytes = available + purgeable,
                       .opportunisticAvailableBytes = available,
                       .formatDescription = "APFS"};
}

std::vector<std::string> DemoScenario::subjects(std::string_view ruleID, double daysAgo) const
{
    if (ruleID == "xcode.simulator-runtimes") {
        if (daysAgo > 4)
            return {"iOS 26.0", "iOS 26.2"};
        return {"iOS 26.0", "iOS 26.2", "iOS 27.0"};
    }
    if (ruleID == "apple-intelligence.models") {
        std::vector<std::string> names;
        if (gigabytes(ruleID, daysAgo) > 0)
            for (const AIGroup& group : m_aiGroups)
                names.push_back(group.folderName);
        return names;
    }
    return {};
}

} // namespace korvane
