#include "drives/GamesPresentation.h"

#include "support/DateText.h"
#include "support/ListText.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "model/SystemDataWording.h"
#include "trends/SystemDataPresentation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane::app::GamesPresentation {

namespace {

using Kind = GameCatalog::Item::Kind;

constexpr std::int64_t smallChange = 100'000'000;

bool isGameLike(Kind kind)
{
    return kind == Kind::game || kind == Kind::bottle;
}

std::int64_t magnitude(std::int64_t bytes)
{
    return bytes == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max()
           : bytes < 0                                        ? -bytes
                                                              : bytes;
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    return sum;
}

// Games and bottles first; then the larger measured size (unmeasured last);
// then the name in code-point order.
bool linesBefore(const GameFacts::Entry& a, const GameFacts::Entry& b)
{
    const bool aGame = isGameLike(a.item.kind);
    const bool bGame = isGameLike(b.item.kind);
    if (aGame != bGame)
        return aGame;
    const std::int64_t aBytes = a.bytes.value_or(-1);
    const std::int64_t bBytes = b.bytes.value_or(-1);
    if (aBytes != bBytes)
        return aBytes > bBytes;
    return a.item.name < b.item.name; // UTF-8 byte order is code-point order
}

std::optional<NextStep> nextStepOf(Kind kind, const std::set<std::string>& planRuleIDs)
{
    switch (kind) {
    case Kind::unfinishedDownloads:
        if (planRuleIDs.contains("steam.unfinished-downloads"))
            return NextStep{NextStep::Kind::cleanUp, {}};
        return NextStep{NextStep::Kind::steps,
                        localized("Steam finishes or clears them when it runs. To remove them "
                                  "yourself, quit Steam first.",
                                  "Games: what to do about Steam's unfinished downloads")};
    case Kind::downloadCache:
        return NextStep{NextStep::Kind::steps,
                        localized("Clear it in Steam › Settings › Downloads › Clear Download "
                                  "Cache. Steam restarts and asks you to sign in again.",
                                  "Games: how to clear Steam's download cache")};
    case Kind::shaderCache:
        return NextStep{NextStep::Kind::steps,
                        localized("Steam builds it again when games need it.",
                                  "Games: what Steam's shader cache is")};
    case Kind::game:
    case Kind::bottle:
    case Kind::savedWorlds:
        break;
    }
    return std::nullopt;
}

} // namespace

std::string Section::identity() const
{
    return std::string(rawValue(launcher));
}

const std::string& countedTwiceNote()
{
    static const std::string note =
        localized("Already counted in App data and your folders, so nothing is counted twice.",
                  "Games: why the games' size is not added to the total again");
    return note;
}

std::string thisWeek()
{
    return SystemDataPresentation::thisWeek();
}

std::string uninstallText(GameLauncher launcher)
{
    switch (launcher) {
    case GameLauncher::steam:
        return localized("To uninstall a game: in Steam, open your Library, right-click the game, "
                         "then choose Manage › Uninstall.",
                         "Games: how to uninstall a Steam game");
    case GameLauncher::crossOver:
        return localized("To remove a bottle: in CrossOver, right-click it in the sidebar and "
                         "choose Delete Bottle. Everything installed in it goes with it.",
                         "Games: how to remove a CrossOver bottle");
    case GameLauncher::whisky:
        return localized("To remove a bottle: in Whisky, right-click it, choose Remove…, and tick "
                         "Delete files from disk.",
                         "Games: how to remove a Whisky bottle");
    case GameLauncher::epic:
        return localized("To uninstall a game: in the Epic Games Launcher, open your Library, "
                         "click … next to the game, then choose Uninstall.",
                         "Games: how to uninstall an Epic game");
    case GameLauncher::heroic:
        return localized("To uninstall a game: in Heroic, open the game's menu in your Library "
                         "and choose Uninstall.",
                         "Games: how to uninstall a Heroic game");
    case GameLauncher::minecraft:
        return localized("Minecraft downloads its game files again when you play. Your worlds "
                         "stay in its saves folder.",
                         "Games: what happens to Minecraft's files");
    case GameLauncher::apps:
        break;
    }
    return localized("To uninstall a game: drag it from Applications to the Trash, or remove it "
                     "in Launchpad.",
                     "Games: how to uninstall a game that is an app");
}

std::string sizeText(const std::vector<GameFacts::Entry>& entries, const TextLocale& locale)
{
    return SystemDataPresentation::gamesSizeText(entries, locale);
}

std::optional<std::string> changeText(const std::optional<GamePeriodChange>& change,
                                      const std::string& period, Date now,
                                      const TextLocale& locale)
{
    if (!change)
        return std::nullopt;
    if (change->installed)
        return localized("New %@", "A game installed during the period, such as 'New this week'",
                         {period});
    SystemDataChanges::PartChange part;
    part.id = SystemDataBreakdown::PartID::appData;
    part.netBytes = change->netBytes;
    part.biggestStep = change->biggestStep;
    part.steps = change->steps;
    part.isLikely = false;
    return SystemDataPresentation::changeSentence(&part, period, now,
                                                  change->netBytes > 0 && change->likelyUpdate,
                                                  locale);
}

Line line(const GameFacts::Entry& entry, const std::optional<GamePeriodChange>& change,
          const std::string& period, Date now, const GameFacts::Entry* worlds,
          const std::set<std::string>& planRuleIDs, const TextLocale& locale)
{
    const GameCatalog::Item& item = entry.item;
    Line result;
    result.id = item.id;
    result.kind = item.kind;
    result.bytes = entry.bytes;
    result.name = item.kind == Kind::bottle
                      ? localized("%@ bottle", "A CrossOver or Whisky bottle, named by its owner",
                                  {item.name})
                      : item.name;
    if (!entry.bytes)
        result.size = entry.couldntCheck
                          ? localized("Size unknown", "A size that could not be measured")
                          : localized("Not measured yet", "A size that was not measured yet");
    else
        result.size = ByteFormat::string(*entry.bytes, locale);
    result.change = changeText(change, period, now, locale);
    if (entry.couldntCheck)
        result.flag = localized("Couldn't check at the last scan",
                                "Games: an item the last scan could not measure");
    else if (item.needsUpdate)
        result.flag = localized("Waiting for an update", "Games: a game its launcher will update");
    if (entry.disagreesWithLauncher())
        result.detail = localized("%@ says %@; Korvane measured %@ on disk.",
                                  "Games: the launcher's own size differs from the measured one",
                                  {title(item.launcher), ByteFormat::string(*item.launcherBytes, locale),
                                   ByteFormat::string(*entry.bytes, locale)});
    if (worlds && worlds->bytes)
        result.detail = localized("Your worlds: %@. Korvane never offers to remove them.",
                                  "Games: the size of the Minecraft worlds",
                                  {ByteFormat::string(*worlds->bytes, locale)});
    result.nextStep = nextStepOf(item.kind, planRuleIDs);
    return result;
}

Page page(const std::optional<GameFacts>& games,
          const std::map<std::string, GamePeriodChange>& changes, const std::string& period,
          Date now, const std::set<std::string>& planRuleIDs, const TextLocale& locale)
{
    Page result;
    result.note = countedTwiceNote();
    if (!games) {
        result.total = localized("Not measured yet", "A size that was not measured yet");
        result.empty = localized("Korvane looks for games at its next scan.",
                                 "Games: no games facts yet");
        return result;
    }
    const GameFacts::Entry* worlds = nullptr;
    for (const GameFacts::Entry& entry : games->entries) {
        if (entry.item.kind == Kind::savedWorlds) {
            worlds = &entry;
            break;
        }
    }
    for (const std::string_view raw : EnumRawValues<GameLauncher>::values) {
        const GameLauncher launcher = *enumFromRawValue<GameLauncher>(raw);
        const bool present =
            games->launchers.contains(launcher) ||
            std::ranges::any_of(games->entries, [launcher](const GameFacts::Entry& entry) {
                return entry.item.launcher == launcher;
            });
        if (!present)
            continue;
        std::vector<GameFacts::Entry> lineEntries;
        for (const GameFacts::Entry& entry : games->entries) {
            if (entry.item.launcher == launcher && entry.item.kind != Kind::savedWorlds)
                lineEntries.push_back(entry);
        }
        std::vector<std::string> driveTexts;
        for (const GameCatalog::OtherDrive& drive : games->otherDrives) {
            if (drive.launcher == launcher)
                driveTexts.push_back(localizedPlural(
                    "On “%2$@”: %1$lld game, not measured (Korvane measures this Mac's own disk)",
                    "On “%2$@”: %1$lld games, not measured (Korvane measures this Mac's own disk)",
                    drive.gameCount, "Games: games of a launcher on another drive",
                    {drive.driveName}));
        }
        if (lineEntries.empty() && driveTexts.empty())
            continue;
        std::ranges::stable_sort(lineEntries, linesBefore);
        Section section;
        section.launcher = launcher;
        for (const GameFacts::Entry& entry : lineEntries) {
            const auto found = changes.find(entry.item.id);
            section.lines.push_back(
                line(entry, found == changes.end() ? std::nullopt : std::optional(found->second),
                     period, now, launcher == GameLauncher::minecraft ? worlds : nullptr,
                     planRuleIDs, locale));
        }
        section.otherDrives = std::move(driveTexts);
        if (!lineEntries.empty())
            section.uninstall = uninstallText(launcher);
        result.sections.push_back(std::move(section));
    }

    std::vector<GameFacts::Entry> counted;
    for (const GameFacts::Entry& entry : games->entries) {
        if (entry.item.kind != Kind::savedWorlds)
            counted.push_back(entry);
    }
    result.total = sizeText(counted, locale);
    if (!changes.empty()) {
        std::int64_t sum = 0;
        for (const GameFacts::Entry& entry : counted) {
            if (const auto found = changes.find(entry.item.id); found != changes.end())
                sum = saturatingAdd(sum, found->second.netBytes);
        }
        if (magnitude(sum) >= smallChange)
            result.change = sum < 1 ? localized("Down %@ %@", "Games: the total fell over the period",
                                                {ByteFormat::string(magnitude(sum), locale), period})
                                    : localized("Up %@ %@", "Games: the total grew over the period",
                                                {ByteFormat::string(magnitude(sum), locale), period});
        else
            result.change = localized("About the same %@",
                                      "Games: the total hardly changed over the period", {period});
    }
    if (result.sections.empty()) {
        if (!games->launchers.empty()) {
            // By raw value: apps, crossOver, epic, heroic, minecraft, steam, whisky.
            std::vector<GameLauncher> launchers(games->launchers.begin(), games->launchers.end());
            std::ranges::sort(launchers, [](GameLauncher a, GameLauncher b) {
                return rawValue(a) < rawValue(b);
            });
            std::vector<std::string> titles;
            for (GameLauncher launcher : launchers)
                titles.push_back(title(launcher));
            result.empty = localized("No %@ games installed.",
                                     "The placeholder is one launcher name, or several joined "
                                     "with 'or'",
                                     {ListText::disjunction(titles, locale)});
        } else {
            result.empty = localized("No games found on this Mac.", "Games: nothing found");
        }
    }
    return result;
}

GamePage::ChangeRow changeRow(const SystemDataChanges::Step& step,
                              const std::optional<GamePeriodChange>& change, Date now,
                              const TextLocale& locale)
{
    GamePage::ChangeRow row;
    row.date = step.date;
    const bool sameYear = DateText::year(step.date, locale) == DateText::year(now, locale);
    row.day = DateText::weekdayDayAndMonth(step.date, locale, !sameYear);
    const std::string size = ByteFormat::string(magnitude(step.bytes), locale);
    if (change && change->installed && !change->steps.empty() && change->steps.front() == step)
        row.text = localized("Installed (%@)", "Games: the change that installed a game", {size});
    else if (step.bytes <= 0)
        row.text = localized("Shrank %@", "Games: a change that made a game smaller", {size});
    else if (change && change->biggestStep == step && change->likelyUpdate)
        row.text = localized("Grew %@, likely an update", "Games: a game's growth by an update",
                             {size});
    else
        row.text = localized("Grew %@", "Games: a change that made a game larger", {size});
    return row;
}

GamePage gamePage(const GameFacts::Entry& entry, const std::vector<SystemDataPoint>& points,
                  const std::optional<GamePeriodChange>& change, Date now,
                  const TextLocale& locale)
{
    const Line base = line(entry, std::nullopt, {}, now, nullptr, {}, locale);
    GamePage page;
    page.id = entry.item.id;
    page.title = base.name;
    page.subtitle = title(entry.item.launcher) + " · " + base.size;
    page.detail = base.detail;
    for (const SystemDataPoint& point : points)
        page.points.push_back({point.date, static_cast<double>(point.bytes) / 1e9});
    if (change) {
        std::vector<SystemDataChanges::Step> steps;
        for (const SystemDataChanges::Step& step : change->steps) {
            if (magnitude(step.bytes) >= smallChange)
                steps.push_back(step);
        }
        std::ranges::stable_sort(steps, [](const auto& a, const auto& b) { return a.date > b.date; });
        for (const SystemDataChanges::Step& step : steps)
            page.changes.push_back(changeRow(step, change, now, locale));
    }
    if (page.points.empty())
        page.note = localized("No sizes to show for the last 30 days yet.",
                              "Games: a game without sizes over the last 30 days");
    else if (page.changes.empty())
        page.note = localized("No changes in the last 30 days.",
                              "Games: a game that did not change over the last 30 days");
    if (isGameLike(entry.item.kind))
        page.uninstall = uninstallText(entry.item.launcher);
    return page;
}

std::optional<std::string> joinedNames(const std::optional<GameFacts>& games,
                                       const TextLocale& locale)
{
    return SystemDataPresentation::gamesSummaryText(games, locale);
}

std::pair<double, double> chartRange(const std::vector<GamePage::Point>& points)
{
    // The System Data part pages' rule, so both charts of sizes scale alike.
    if (points.empty())
        return SystemDataPresentation::chartRange(0.0, 0.0);
    const auto [min, max] = std::ranges::minmax(points, {}, &GamePage::Point::gigabytes);
    return SystemDataPresentation::chartRange(min.gigabytes, max.gigabytes);
}

std::string chartDescription(const std::vector<GamePage::Point>& points, const TextLocale& locale)
{
    if (points.empty())
        return {};
    const auto bytesOf = [](double gigabytes) {
        const double bytes = std::round(gigabytes * 1e9); // halves away from zero
        if (!std::isfinite(bytes))
            return std::int64_t{0};
        return static_cast<std::int64_t>(std::clamp(bytes, -9.2e18, 9.2e18));
    };
    return localized("Last 30 days: from %@ to %@.",
                     "VoiceOver: a game's size at the start and end of the last 30 days",
                     {ByteFormat::string(bytesOf(points.front().gigabytes), locale),
                      ByteFormat::string(bytesOf(points.back().gigabytes), locale)});
}

} // namespace korvane::app::GamesPresentation
