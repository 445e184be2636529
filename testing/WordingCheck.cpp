#include "testing/WordingCheck.h"

#include <algorithm>
#include <regex>

namespace korvane::testing {

const std::vector<RefusedWords>& refusedWords()
{
    // Case-sensitive unless a pattern says otherwise, so that ordinary words
    // ("machine", "finder", "a dock") are not hits.
    static const std::vector<RefusedWords> words{
        {R"(\bApple\b)", "the other system's maker"},
        {R"(\bMacs?\b|\bMacBook|\biMac\b)", "the other system's computers"},
        {R"(\bmacOS\b|\bOS X\b|\biOS\b|\biPadOS\b|\bwatchOS\b|\btvOS\b|\bvisionOS\b)",
         "the other maker's systems"},
        {R"(\b(Big Sur|Monterey|Ventura|Sonoma|Sequoia|Tahoe)\b)", "its system's release names"},
        {R"(\biPhone|\biPad|\biPod|Apple Watch)", "its devices"},
        {R"(\b(Xcode|Safari|Siri|Finder|Spotlight|FaceTime|iTunes|iMovie|GarageBand|Keynote)\b)",
         "its products"},
        {R"(\b(AirDrop|Launchpad|Rosetta|Gatekeeper|FileVault|SwiftUI|CocoaPods|simctl)\b)",
         "its products"},
        {R"(App Store|Final Cut|Logic Pro|Apple Music|Messages and Mail|Mail and Messages)",
         "its products"},
        {R"(\b[Ss]imulators?\b|CoreSimulator|DerivedData|\bDevice ?Support\b)",
         "its developer tools' simulators and files"},
        {R"(Time Machine|System Settings|System Preferences|Apple menu|Full Disk Access)",
         "its facilities"},
        {R"(System Integrity Protection|\bSIP\b|\bAPFS\b|\bHFS\b|Login Items|Activity Monitor)",
         "its facilities"},
        {R"(Disk Utility|Quick Look|Get Info|Notification Cent(er|re)|Control Cent(er|re))",
         "its facilities"},
        {R"(Mission Control|\blaunchd\b|\bRecovery [Mm]ode\b|\bmacOS Recovery\b)",
         "its facilities"},
        {R"([Pp]urgeable)", "space its system frees by itself, which Linux does not have"},
        {R"([Mm]enu[- ]?bar)", "its menu bar, where a Linux desktop has a panel and a tray"},
        {R"(/Users/|~/Library|/Library/|/System/|/private/|/Volumes/)", "its folders"},
        {R"(\bLibrary\b)",
         "its Library folder, where a Linux home keeps app data in ~/.config, ~/.local/share and "
         "~/.cache"},
        // Ids show too (the diagnostic report and its JSON name each finding's
        // recipe): the other system's name as an id's first part.
        {R"(\b(macos|library|apple)\.[a-z])", "its names in an id"},
        {R"(Application Support|Group Containers|Mobile Documents|MobileSync|AssetsV2)",
         "its folders"},
        {R"(\bMovies\b)", "its Movies folder, where a Linux home has Videos"},
        {R"(\.dmg\b|\.xip\b|\.xcarchive\b|\w\.app\b)", "its kinds of files"},
        {"\u2318|\u2325|\u2303", "its keyboard's signs"},
    };
    return words;
}

const std::vector<Allowed>& allowedPhrases()
{
    static const std::vector<Allowed> phrases{
        {"iCloud",
         "a facility with no Linux stand-in: Korvane reports it absent under its own name"},
        {"Apple silicon",
         "the processor of Linux on the other maker's computers: the report names the hardware"},
        // A game launcher's own Library is its word, and the steps name it.
        {"in Steam, open your Library", "Steam's own name for its list of games"},
        {"In Steam's Library", "Steam's own name for its list of games"},
        {"Epic Games Launcher, open your Library", "the launcher's own name for its list of games"},
        {"the game's menu in your Library", "Heroic's own name for its list of games"},
    };
    return phrases;
}

const std::vector<Allowed>& allowedDesignTexts()
{
    constexpr std::string_view simulators =
        "Xcode's simulators exist only on the other system: the texts of their removal show "
        "only when its simulator tool finds some, which it never does on Linux";
    static const std::vector<Allowed> texts{
        {"Delete with Xcode's simctl", simulators},
        {"simctl couldn't remove %@.", simulators},
        {"simctl couldn't delete unavailable simulators.", simulators},
        {"Xcode's simctl isn't available.", simulators},
        {"Remove unused %@ simulator runtime", simulators},
        {"Removing %lld unavailable simulators should recover approximately %@.", simulators},
        {"Removing the %@ simulator runtime should recover approximately %@.", simulators},
        {"Removing %lld simulator runtimes should recover approximately %@.", simulators},
        {"Simulator", simulators},
        {"Simulator %@", simulators},
        {"Sizes and last use reported by Xcode's simctl.", simulators},
        {"Xcode's simctl isn't available, so Korvane can measure these runtimes but not remove "
         "them. Use Xcode \u25B8 Settings \u25B8 Components.",
         simulators},
        {"Xcode's simctl isn't available, so Korvane can't tell which simulators are unavailable.",
         simulators},
        {"Move %lld Item to Trash and Remove Simulators", simulators},
        {"Move %lld Items to Trash and Remove Simulators", simulators},
        {"Deleted about %@ with Xcode's simulator tool. Some items couldn't be deleted.",
         simulators},
        {"Deleted with Xcode's simulator tool. Some items couldn't be deleted.", simulators},
        {"Deleted about %@ with Xcode's simulator tool.", simulators},
        {"Deleted with Xcode's simulator tool.", simulators},
        {"Removed permanently with Xcode's own simctl tool. Xcode can download these again.",
         simulators},
        {"I understand that simulator removals can't be undone from the Trash", simulators},
        {"Yes, using Xcode's own removal tool after explicit confirmation.", simulators},
        {"Xcode's own tool deleted these simulators. They can't be put back; Xcode can download "
         "them again.",
         simulators},
        {"Also deleted %@ of simulators permanently with Xcode's own tool. They can't be put back; "
         "Xcode can download them again.",
         simulators},
        {"Movies",
         "the name of a folder the user made and named so; the home Linux makes has Videos"},
        {"Library",
         "the name of a folder the user made and named so; a Linux home keeps app data in its "
         "hidden base folders"},
        {"In Library \u203A %@",
         "where a watched folder inside the other system's Library parts is, which a Linux home "
         "has only where the user made them"},
        {"In Music, choose Library \u25B8 Downloaded in the sidebar.",
         "the guide of the other maker's Music app, reached only from its recipe, which finds "
         "nothing on Linux"},
        {"In Library \u25B8 Downloaded, Control-click an episode and choose Remove Download.",
         "the guide of the other maker's Podcasts app, reached only from its recipe, which finds "
         "nothing on Linux"},
        {"Remove Apple Music downloads",
         "the guide of the other maker's Music app, reached only from its recipe, which finds "
         "nothing on Linux"},
        {"Deleting files directly from ~/Library/Messages leaves broken attachments in "
         "conversations.",
         "the guide of the other maker's Messages app, reached only from its recipe, which finds "
         "nothing on Linux"},
    };
    return texts;
}

const std::vector<Allowed>& allowedRecipes()
{
    constexpr std::string_view developerTools =
        "the other system's developer tools, which keep their files only in its folders";
    static const std::vector<Allowed> recipes{
        {"xcode.derived-data", developerTools},
        {"xcode.archives", developerTools},
        {"xcode.device-support", developerTools},
        {"xcode.simulator-runtimes", developerTools},
        {"xcode.simulator-devices", developerTools},
        {"xcode.simulator-caches", developerTools},
        {"xcode.previews", developerTools},
        {"swiftpm.cache", developerTools},
        {"cocoapods.cache", developerTools},
        {"apple.safari-cache", "the other maker's browser, which Linux does not have"},
        {"apple.music-downloads", "the other maker's Music app, which Linux does not have"},
        {"apple.podcasts-downloads", "the other maker's Podcasts app, which Linux does not have"},
        {"apple.mail-downloads", "the other maker's Mail app, which Linux does not have"},
        {"apple.icloud-drive",
         "the other maker's cloud drive, which keeps its files in its system's own folder"},
        {"apple.translation-assets",
         "the other system's translation assets, which live in its system folder"},
        {"macos.mobile-assets", "the other system's downloaded assets, in its system folder"},
        {"macos.update-downloads",
         "the other system's own updates, which it keeps in its system folders"},
        {"apple.messages-attachments", "the other maker's Messages app, which Linux does not have"},
        {"apple.device-backups",
         "backups of the other maker's phones and tablets, which its system keeps in its own "
         "folder"},
        {"apple-intelligence.siri-assets",
         "the other system's voice assistant, whose assets live in its system folder"},
        {"aiAssetGroups",
         "the names of the other system's model folders, matched only inside its system's asset "
         "folder"},
    };
    return recipes;
}

MnemonicText shownWithMnemonic(std::string_view text)
{
    MnemonicText result;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '&') {
            result.shown += text[at];
            continue;
        }
        if (at + 1 < text.size() && text[at + 1] == '&') {
            result.shown += '&';
            ++at;
            continue;
        }
        // A lone "&": not shown; the letter after it, if any, is underlined.
        result.marksLetter = true;
    }
    return result;
}

bool isAllowedDesignText(std::string_view text)
{
    return std::ranges::any_of(allowedDesignTexts(),
                               [&](const Allowed& allowed) { return allowed.entry == text; });
}

bool isAllowedRecipe(std::string_view recipeID)
{
    return std::ranges::any_of(allowedRecipes(),
                               [&](const Allowed& allowed) { return allowed.entry == recipeID; });
}

std::string refusedWordIn(std::string_view text)
{
    static const std::vector<std::regex> patterns = [] {
        std::vector<std::regex> compiled;
        for (const RefusedWords& words : refusedWords()) {
            compiled.emplace_back(std::string(words.pattern));
        }
        return compiled;
    }();
    std::string rest(text);
    for (const Allowed& allowed : allowedPhrases()) {
        for (auto at = rest.find(allowed.entry); at != std::string::npos;
             at = rest.find(allowed.entry, at)) {
            rest.replace(at, allowed.entry.size(), " ");
        }
    }
    std::smatch first;
    for (const std::regex& pattern : patterns) {
        std::smatch match;
        if (std::regex_search(rest, match, pattern) &&
            (first.empty() || match.position(0) < first.position(0))) {
            first = match;
        }
    }
    return first.empty() ? std::string() : first.str(0);
}

} // namespace korvane::testing
