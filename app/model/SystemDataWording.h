#pragma once

// The sentences of the System Data pages about change: how a part or the
// whole grew or shrank, on which day, how many snapshots a part holds, and
// what thinning the backup snapshots did; and the games named on the App data
// line, whose total the games pages share. Pure; the calendar is the locale's.

#include "records/GameFacts.h"
#include "records/LocalSnapshotInfo.h"
#include "support/Date.h"
#include "support/TextLocale.h"
#include "system/TimeMachineThinning.h"
#include "timeline/SystemDataBreakdown.h"
#include "timeline/SystemDataChanges.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app::SystemDataPresentation {

// A change of 100,000,000 bytes or more counts; anything smaller is noise.
inline constexpr std::int64_t significantChangeBytes = 100'000'000;

enum class ChangeKind { grew, shrank, likelyGrew, likelyShrank };

// grew or shrank by the sign of `bytes` (above zero grew), likely when only
// likely.
ChangeKind changeKind(std::int64_t bytes, bool isLikely);

struct ChangeDay {
    enum class Kind { weekday, date, today, yesterday };
    Kind kind = Kind::today;
    std::string name; // the weekday or the day and month; empty for today and yesterday
    bool operator==(const ChangeDay&) const = default;
};

// today, yesterday (the calendar day before now's), the weekday when less
// than six and a half days old, else the day and month.
ChangeDay changeDay(Date date, Date now, const TextLocale& locale = TextLocale::current());

// The three forms of a change sentence. `likelyUpdate` adds ", likely an
// update" to the grew kind only.
std::string sentenceOnDay(ChangeKind kind, const std::string& size, const ChangeDay& day,
                          bool likelyUpdate);
std::string sentenceMostlyOnDay(ChangeKind kind, const std::string& size,
                                const std::string& period, const ChangeDay& day,
                                bool likelyUpdate);
std::string sentenceOverPeriod(ChangeKind kind, const std::string& size,
                               const std::string& period, bool likelyUpdate);

// How a part changed over `period` ("this week", "since Tuesday"): none for
// no change or one below the significance threshold; on a day when one step
// of the change's direction makes all but an insignificant rest of it,
// mostly on that day when it makes at least half, else over the period.
std::optional<std::string> changeSentence(const SystemDataChanges::PartChange* change,
                                          const std::string& period, Date now,
                                          bool likelyUpdate,
                                          const TextLocale& locale = TextLocale::current());

// "Grew 2 GB": a row of a part's list of changes.
std::string changeRowText(ChangeKind kind, const std::string& size);

// The page's change line: "Up 3 GB since Tuesday", or, without a total
// change, what Korvane can see. `headline` is the home page's signed size
// for System Data, used without its sign so both pages agree.
std::optional<std::string> totalChangeText(const SystemDataChanges& changes, Date now,
                                           const std::optional<std::string>& headline,
                                           const TextLocale& locale = TextLocale::current());

// "3 snapshots, the newest from Tuesday"; undated without `now` or a newest
// snapshot; none for a part that counts no snapshots.
std::optional<std::string> snapshotCountText(const SystemDataBreakdown::Part& part,
                                             std::optional<Date> now,
                                             const TextLocale& locale = TextLocale::current());

// What asking for the backup snapshots to be thinned did.
std::string thinningOutcomeText(const TimeMachineThinning::Outcome& outcome);

// The games' total: the size when every entry is measured, "At least …" when
// some are, "Not measured yet" when none is and none failed, else "Size
// unknown".
std::string gamesSizeText(const std::vector<GameFacts::Entry>& entries,
                          const TextLocale& locale = TextLocale::current());

// "Games: 120 GB in Steam and Minecraft": the games other than saved worlds,
// their total and their launchers in launcher order; none without games
// facts or such games.
std::optional<std::string> gamesSummaryText(const std::optional<GameFacts>& games,
                                            const TextLocale& locale = TextLocale::current());

// The games the App data line names before ": see your games": the games and
// Windows bottles, the largest first (unmeasured ones last, in catalogue
// order), at most three by name and the rest counted ("A, B, C and 2 more");
// none without games facts or such entries.
std::optional<std::string> gamesLinkText(const std::optional<GameFacts>& games,
                                         const TextLocale& locale = TextLocale::current());

// When a clean-up removed files but the disk got back less than half of them
// because backup snapshots still hold their blocks: "Backup snapshots still
// hold 3 GB of what was removed. …". None unless a Linux backup tool keeps
// snapshots (`snapshots.tools`), one of them (an update snapshot, or a backup
// snapshot dated before `cleanupStarted`) could hold the files, at least
// 100 MB were removed and `freedBytes` is known. The clean-up's done stage
// and Home show it.
std::optional<std::string> snapshotsHoldRemovedText(std::int64_t removedBytes,
                                                    std::optional<std::int64_t> freedBytes,
                                                    const std::optional<LocalSnapshotInfo>& snapshots,
                                                    Date cleanupStarted,
                                                    const TextLocale& locale = TextLocale::current());

} // namespace korvane::app::SystemDataPresentation
