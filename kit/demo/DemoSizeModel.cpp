// The demo computer's storage over the last 90 days: recipe sizes, application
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
    // The lambdas capture nothing, which is what lets them convert to the plain function pointer
    // Curve. A recipe that needs the scenario's own state cannot live here, so gigabytes() works
    // out apps.data itself.
    static const std::unordered_map<std::string_view, Curve> curves{
        {"ollama.models",
         [](double x) {
             // x counts backwards in time, so the tests run from the oldest stretch to the newest:
             // nothing before day 51.5, 14.1 until day 13, nothing until day 6, then 14.1 again.
             // Day 12 gives 0 here while otherGigabytes() holds the same 14.1.
             if (x > 51.5)
                 return 0.0;
             if (x > 13)
                 return 14.1;
             if (x > 6)
                 return 0.0;
             return 14.1;
         }},
        {"lmstudio.models", [](double) { return constant(2.8); }},
        {"browser.on-device-model", [](double x) { return x <= 40 ? 1.1 : 0.0; }},
        {"desktop.thumbnails", [](double) { return constant(0.16); }},
        {"flatpak.unused-runtimes",
         [](double x) {
             // The two lines meet at day 7: 7 * (-0.0071) + 6.45 is 6.4003, the constant of the
             // older branch. Changing one branch alone would put a step into the curve.
             return x <= 7 ? x * (-0.0071) + 6.45 : (x - 7) * (-0.004) + 6.4003000000000005;
         }},
        {"snap.disabled-revisions", [](double x) { return (x > 7.2 && x <= 9) ? 12.0 : 0.0; }},
        {"system.swap", [](double) { return constant(4.0); }},
        {"apps.logs", [](double x) { return x <= 7 ? 1.4 : (90 - x) * 0.3 / 83 + 1.1; }},
        {"system.crash-reports", [](double) { return constant(0.3); }},
        {"apps.caches",
         [](double x) { return x <= 7 ? x * (-0.02) + 9.8 : (x - 7) * (-0.01) + 9.66; }},
        {"system.temporary-files", [](double) { return constant(0.6); }},
        {"gradle.cache",
         [](double x) {
             // Climbs from 7.84 at day 90 towards 18.4 as day 24 comes near. At exactly day 24 the
             // next branch gives 0, and otherGigabytes() begins to hold the 18.4.
             if (x > 24)
                 return (x - 24) * (-0.16) + 18.4;
             // Growth after the clearing: 0 at day 24 and 17 * 7.5 / 17 = 7.5 at day 7, where the
             // last branch goes on from the same value to about 7.9 now.
             if (x > 7)
                 return (24 - x) * 7.5 / 17;
             return (7 - x) * 0.05714285714285715 + 7.5;
         }},
        {"android.system-images", [](double) { return constant(3.2); }},
        {"rustup.toolchains", [](double x) { return x > 30 ? 9.4 : 13.9; }},
        {"conda.environments", [](double x) { return x > 4 ? 18.4 : 28.0; }},
        {"poetry.virtualenvs",
         [](double x) {
             return x <= 7 ? x * (-0.014285714285714287) + 7.1 : (x - 7) * (-0.01) + 7.0;
         }},
        {"huggingface.shared-files", [](double) { return constant(2.1); }},
        {"conda.packages", [](double) { return constant(1.3); }},
        {"cargo.registry", [](double) { return constant(1.9); }},
        {"go.module-cache", [](double) { return constant(2.3); }},
        {"npm.cache", [](double) { return constant(1.6); }},
        {"yarn.cache", [](double) { return constant(0.8); }},
        {"pip.cache", [](double) { return constant(0.4); }},
        {"uv.cache", [](double) { return constant(1.2); }},
        {"libvirt.images",
         [](double x) {
             return x <= 7 ? x * (-0.04285714285714286) + 22.8 : (x - 7) * (-0.05) + 22.5;
         }},
        {"spotify.cache",
         [](double x) { return x <= 7 ? x * (-0.03) + 5.6 : (x - 7) * (-0.028) + 5.39; }},
        {"jetbrains.caches", [](double x) { return x > 2 ? 6.1 : 10.9; }},
        {"browsers.chrome", [](double) { return constant(1.4); }},
        {"browsers.firefox", [](double) { return constant(0.6); }},
        {"slack.cache", [](double) { return constant(0.9); }},
        {"vscode.cache", [](double) { return constant(0.7); }},
        {"dejadup.backups", [](double) { return constant(38.0); }},
        {"thunderbird.mail", [](double) { return constant(0.5); }},
        {"signal.attachments", [](double) { return constant(7.6); }},
        {"telegram.media", [](double) { return constant(4.2); }},
        {"downloads.aged", [](double) { return constant(3.9); }},
        {"android.emulators", [](double) { return constant(9.7); }},
        {"huggingface.hub", [](double) { return constant(9.6); }},
        {"apps.containers", [](double) { return constant(11.2); }},
    };
    return curves;
}

double testHarnessFolder(double x)
{
    // The step of 9.8 (13.0 - 3.2) is the figure of testHarnessGrowth(), and both switch at day 2.
    // otherGigabytes() subtracts that growth from the folder sum, so step and threshold have to
    // change in both places.
    return x > 2 ? 3.2 : 13.0;
}

// The application-data folders in their table order, which is also the
// order their sizes are added in.
std::vector<std::pair<std::string, double>> orderedAppDataFolders(double x, double steam)
{
    return {
        {".config/figma-linux", 1.2},
        {".config/Code", 1.4},
        {".local/share/com.example.RetiredEditor", 2.6},
        {".local/share/Steam", steam + 6.4},
        {".local/share/CrossOver", 28.0},
        {".local/share/zoom", 3.2},
        {".local/share/test-harness", testHarnessFolder(x)},
        {".var/app/io.github.mimbrero.WhatsAppDesktop", 4.9},
        {".var/app/md.obsidian.Obsidian", 2.0},
        {".var/app/com.example.RetiredNotes", 4.3},
    };
}

std::vector<std::pair<std::string, double>> orderedSubfolders(double x)
{
    // The days passed since day 7, with a floor of 0: Projects/app stays at 3.0 until then and
    // reaches 7 * 0.17 + 3.0 = 4.19 now.
    const double m = 7 - x >= 0 ? 7 - x : 0;
    return {
        {"Videos/videos_rendered", x > 1.5 ? 6.3 : 18.8},
        {"Videos/Kdenlive Projects", 1.5},
        {"Pictures/Photos", 15.0},
        {"Pictures/Work", x > 0.9 ? 3.4000000000000004 : 6.5},
        {"Projects/app", m * 0.17 + 3.0},
        {"Projects/website", 0.8},
        {"Music/Albums", 1.2},
        {"Documents/Work", 3.1},
        {"Documents/Books", 1.0},
        {"Documents/Taxes", 0.3},
        {"Desktop/Screenshots", 1.4},
    };
}

std::vector<std::pair<std::string, double>> orderedTopLevel(double downloads)
{
    return {{"Videos", 0.4}, {"Pictures", 0.2}, {"Desktop", 0.7}, {"Downloads", downloads + 1.1}};
}

} // namespace

double DemoScenario::gigabytes(std::string_view ruleID, double daysAgo) const
{
    if (ruleID == "apps.data")
        return testHarnessGrowth(daysAgo) + 14.8 + gamesGigabytes(daysAgo);
    const auto& curves = recipeCurves();
    const auto found = curves.find(ruleID);
    // An id without a curve counts as 0 gigabytes instead of failing.
    return found == curves.end() ? 0.0 : found->second(daysAgo);
}

std::map<std::string, double> DemoScenario::appDataFolders(double daysAgo) const
{
    const auto ordered = orderedAppDataFolders(daysAgo, steamGigabytes(daysAgo));
    // The map sorts by path, so the table order ends here. personalGigabytes() therefore adds up
    // the vector and not this map, as another order of additions may change the last bits.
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

// Sums the home folders without Downloads. otherGigabytes() uses the result only as a difference
// between day x and now, so a folder that never changes has no effect there beyond rounding.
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
    // Cleared bytes leave their recipe at once but the disk later. gradle.cache drops to 0 at day
    // 24, and these ranges keep its 18.4 in use until day 23.6, then 1.5 until day 23. The ranges
    // do not overlap, so at most one applies; the half-day scans meet the first two at days 24 and
    // 23.5.
    if (x > 23.6 && x <= 24)
        held = 18.4; // the cleared build caches waiting in the Trash
    else if (x > 23 && x <= 23.6)
        held = 1.5; // still held by a backup snapshot
    else if (x > 11 && x <= 13)
        held = 14.1; // the models in the holding folder
    v = v + held;
    // This line and the next add the change of the home folders against now: 0 at x = 0, and
    // negative for a day on which they were smaller.
    v = v + personalGigabytes(x);
    v = v - personalGigabytes(0);
    v = v + (x <= backupDay() ? 14.0 : 0.0); // the week's backup snapshots
    // The growth is counted in apps.data and lies in the home folders as well, so without this
    // line volume() would count it twice.
    v = v - testHarnessGrowth(x);
    // Takes off the games that apps.data counts for day x. The two lines after this one are the
    // same for every x and only shift the level of the whole series.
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
    // The gigabytes are summed first and converted once, not recipe by recipe. freedBytes is taken
    // off as an integer, so a cleanup of 1,000 bytes lowers the used space by exactly 1,000.
    const std::int64_t used = bytes(recipes + otherGigabytes(daysAgo)) - freedBytes;
    // otherGigabytes() has already added the extra system data to the used space; the disk size
    // depends on the same member, so both change together.
    const std::int64_t total =
        m_extraSystemDataGigabytes > 0 ? hugeSystemDataTotalBytes : standardTotalBytes;
    const std::int64_t available = total - used;
    // Named as the live program names a startup disk without a label. Linux
    // frees no space by itself: what is free is all that is available.
    return VolumeStats{.name = VolumeInspector::startupDiskName(),
                       .totalBytes = total,
                       .availableBytes = available,
                       .importantAvailableBytes = available,
                       .opportunisticAvailableBytes = available,
                       .formatDescription = "btrfs"};
}

std::vector<std::string> DemoScenario::subjects(std::string_view, double) const
{
    // No recipe of the demo order makes its subjects public.
    return {};
}

} // namespace korvane
