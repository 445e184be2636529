#include "model/TrashOutcomeCheck.h"

#include "support/CheckedNumber.h"

namespace korvane::app {

namespace {

struct Tally {
    std::int64_t stillThere = 0;
    std::int64_t gone = 0;
    std::int64_t unchecked = 0;
    bool removedByKorvane = false;

    std::int64_t total() const { return saturatingAdd(saturatingAdd(stillThere, gone), unchecked); }
    bool isFullyGone() const { return gone > 0 && stillThere == 0 && unchecked == 0; }
};

struct Counted {
    const TrashRun::Record* record;
    Tally tally;
};

void add(std::int64_t& sum, std::int64_t bytes)
{
    sum = saturatingAdd(sum, bytes);
}

Tally tallied(const TrashRun::Record& record,
              const std::map<std::string, TrashItemPresence>& presence)
{
    Tally tally;
    for (const auto& item : record.items) {
        if (item.recordedGone) {
            add(tally.gone, item.bytes);
            if (!item.foundGone)
                tally.removedByKorvane = true;
            continue;
        }
        auto state = TrashItemPresence::unknown;
        if (item.trashPath) {
            auto found = presence.find(*item.trashPath);
            if (found != presence.end())
                state = found->second;
        }
        if (record.checkedByScan) {
            if (state == TrashItemPresence::gone)
                add(tally.gone, item.bytes);
            continue;
        }
        switch (state) {
        case TrashItemPresence::present:
            add(tally.stillThere, item.bytes);
            break;
        case TrashItemPresence::gone:
            add(tally.gone, item.bytes);
            break;
        case TrashItemPresence::unknown:
            add(tally.unchecked, item.bytes);
            break;
        }
    }
    return tally;
}

void prune(std::map<std::string, Date>& entries, Date cutoff)
{
    std::erase_if(entries, [&](const auto& entry) { return entry.second < cutoff; });
}

} // namespace

TrashOutcomeCheck
TrashOutcomeCheck::refresh(const std::vector<TrashRun>& runs,
                           const std::map<std::string, TrashItemPresence>& presence,
                           const std::optional<FreeSpaceReading>& freeSpace,
                           TrashOutcomeMemory memory, bool needsFullDiskAccess, Date now)
{
    const Date recordCutoff = now.addingSeconds(-recordWindowSeconds);
    const Date memoryCutoff = now.addingSeconds(-memoryWindowSeconds);
    prune(memory.acknowledged, memoryCutoff);
    prune(memory.watched, memoryCutoff);

    std::vector<std::vector<Counted>> countedRuns;
    for (const auto& run : runs) {
        std::vector<Counted> counted;
        for (const auto& record : run.records) {
            if (record.date < recordCutoff)
                continue;
            auto tally = tallied(record, presence);
            if (tally.total() > 0)
                counted.push_back({&record, tally});
        }
        if (!counted.empty())
            countedRuns.push_back(std::move(counted));
    }

    if (!memory.hasSeeded) {
        for (const auto& run : countedRuns)
            for (const auto& entry : run)
                if (entry.tally.isFullyGone())
                    memory.acknowledged.emplace(entry.record->id, entry.record->date);
    }
    for (const auto& run : countedRuns) {
        for (const auto& entry : run) {
            const auto& id = entry.record->id;
            if (entry.tally.stillThere > 0)
                memory.watched[id] = entry.record->date;
            else if (entry.tally.isFullyGone() && !memory.acknowledged.contains(id) &&
                     !memory.watched.contains(id) && !entry.tally.removedByKorvane)
                memory.acknowledged.emplace(id, entry.record->date);
        }
    }

    TrashOutcomeCheck check;
    Tally open;
    for (const auto& run : countedRuns) {
        TrashRunOutcome outcome;
        outcome.id = run.front().record->id;
        outcome.isAcknowledged = true;
        for (const auto& entry : run) {
            const auto& id = entry.record->id;
            outcome.recordIDs.push_back(id);
            add(outcome.stillThereBytes, entry.tally.stillThere);
            add(outcome.goneBytes, entry.tally.gone);
            add(outcome.uncheckedBytes, entry.tally.unchecked);
            if (!memory.acknowledged.contains(id)) {
                outcome.isAcknowledged = false;
                add(open.stillThere, entry.tally.stillThere);
                add(open.gone, entry.tally.gone);
                add(open.unchecked, entry.tally.unchecked);
            }
        }
        outcome.movedBytes = saturatingAdd(
            saturatingAdd(outcome.stillThereBytes, outcome.goneBytes), outcome.uncheckedBytes);
        check.runs.push_back(std::move(outcome));
    }

    const std::int64_t total = open.total();
    if (total <= 0) {
        if (memory.shownResultBytes) {
            check.line = TrashLine{TrashLine::Kind::leftTheTrash,
                                   *memory.shownResultBytes,
                                   0,
                                   *memory.shownResultBytes,
                                   0,
                                   freeSpace,
                                   false};
        }
    } else {
        if (open.gone != 0) {
            if (open.gone > 0 && open.stillThere == 0 && open.unchecked == 0) {
                check.line =
                    TrashLine{TrashLine::Kind::leftTheTrash, total, 0, total, 0, freeSpace, false};
                for (const auto& run : countedRuns)
                    for (const auto& entry : run)
                        if (!memory.acknowledged.contains(entry.record->id))
                            check.resultRecords.emplace(entry.record->id, entry.record->date);
            } else {
                check.line = TrashLine{TrashLine::Kind::partlyEmptied,
                                       total,
                                       open.stillThere,
                                       open.gone,
                                       open.unchecked,
                                       std::nullopt,
                                       needsFullDiskAccess};
            }
        } else if (open.stillThere <= 0) {
            check.line =
                TrashLine{TrashLine::Kind::unchecked, total, 0, 0, open.unchecked, std::nullopt,
                          needsFullDiskAccess};
        } else {
            check.line = TrashLine{TrashLine::Kind::waiting, total,        open.stillThere,    0,
                                   open.unchecked,           std::nullopt, needsFullDiskAccess};
        }
        memory.shownResultBytes = std::nullopt;
    }
    memory.hasSeeded = true;
    check.memory = std::move(memory);
    return check;
}

} // namespace korvane::app
