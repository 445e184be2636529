#pragma once

// What the games pages show: the games found on this computer grouped by
// launcher, with their total and the change over the period; and one game's
// size over the last 30 days with its larger changes. Pure: every builder
// takes values and answers values (the wording is the installed one).

#include "games/GamePeriodChange.h"
#include "records/GameFacts.h"
#include "support/Date.h"
#include "support/TextLocale.h"
#include "timeline/SystemDataPoint.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::app::GamesPresentation {

struct NextStep {
    enum class Kind { steps, cleanUp };
    Kind kind = Kind::steps;
    std::string text; // steps: what the person does by hand
    bool operator==(const NextStep&) const = default;
};

struct Line {
    std::string id;
    GameCatalog::Item::Kind kind = GameCatalog::Item::Kind::game;
    std::string name;
    std::optional<std::int64_t> bytes;
    std::string size;
    std::optional<std::string> change;
    std::optional<std::string> flag;
    std::optional<std::string> detail;
    std::optional<NextStep> nextStep;
    bool operator==(const Line&) const = default;
};

struct Section {
    GameLauncher launcher = GameLauncher::steam;
    std::vector<Line> lines;
    std::vector<std::string> otherDrives;
    std::optional<std::string> uninstall;
    std::string identity() const;
    bool operator==(const Section&) const = default;
};

struct Page {
    std::string total;
    std::optional<std::string> change;
    std::string note;
    std::vector<Section> sections;
    std::optional<std::string> empty;
    bool operator==(const Page&) const = default;
};

struct GamePage {
    struct Point {
        Date date;
        double gigabytes = 0;
        bool operator==(const Point&) const = default;
    };
    struct ChangeRow {
        Date date;
        std::string day;
        std::string text;
        bool operator==(const ChangeRow&) const = default;
    };
    std::string id;
    std::string title;
    std::string subtitle;
    std::optional<std::string> detail;
    std::vector<Point> points;
    std::vector<ChangeRow> changes;
    std::optional<std::string> note;
    std::optional<std::string> uninstall;
    bool operator==(const GamePage&) const = default;
};

// "Already counted in App data and your folders, so nothing is counted twice."
const std::string& countedTwiceNote();

Page page(const std::optional<GameFacts>& games,
          const std::map<std::string, GamePeriodChange>& changes, const std::string& period,
          Date now, const std::set<std::string>& planRuleIDs,
          const TextLocale& locale = TextLocale::current());

GamePage gamePage(const GameFacts::Entry& entry, const std::vector<SystemDataPoint>& points,
                  const std::optional<GamePeriodChange>& change, Date now,
                  const TextLocale& locale = TextLocale::current());

Line line(const GameFacts::Entry& entry, const std::optional<GamePeriodChange>& change,
          const std::string& period, Date now, const GameFacts::Entry* worlds,
          const std::set<std::string>& planRuleIDs,
          const TextLocale& locale = TextLocale::current());

std::optional<std::string> changeText(const std::optional<GamePeriodChange>& change,
                                      const std::string& period, Date now,
                                      const TextLocale& locale = TextLocale::current());

GamePage::ChangeRow changeRow(const SystemDataChanges::Step& step,
                              const std::optional<GamePeriodChange>& change, Date now,
                              const TextLocale& locale = TextLocale::current());

std::string uninstallText(GameLauncher launcher);

// The games' total: the size when every entry is measured, "At least …" when
// some are, "Not measured yet" when none is and none failed, else "Size
// unknown".
std::string sizeText(const std::vector<GameFacts::Entry>& entries,
                     const TextLocale& locale = TextLocale::current());

// "Games: 120 GB in Steam and Minecraft"; none without games facts or games.
std::optional<std::string> joinedNames(const std::optional<GameFacts>& games,
                                       const TextLocale& locale = TextLocale::current());

// "this week": the period when no snapshot tells one.
std::string thisWeek();

// The chart's vertical range for the points' sizes: a margin of 15 % of the
// spread (at least 0.5 GB) on each side, never below 0; {0, 0.5} without
// points.
std::pair<double, double> chartRange(const std::vector<GamePage::Point>& points);
// "Last 30 days: from 80 GB to 92 GB."
std::string chartDescription(const std::vector<GamePage::Point>& points,
                             const TextLocale& locale = TextLocale::current());

} // namespace korvane::app::GamesPresentation
