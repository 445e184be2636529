/*
 * Compares a stored mark with the folder change log to tell whether applications may have changed
 * since they were measured. Every doubt is answered with yes. freshMark makes a mark, save and
 * load carry it through the preferences, appsMayHaveChanged tests it and advancedMark moves it
 * forward. An event number has meaning only within its own journal, so the journals are compared
 * before it is used.
 */
#include "AppsChangeCheck.h"

#include "Preferences.h"

#include <cmath>

namespace korvane::app {

namespace {

constexpr double oneDay = 86400;

} // namespace

std::optional<AppsChangeCheck::Mark> AppsChangeCheck::Mark::load(const Preferences& preferences)
{
    const auto stored = preferences.value(key);
    if (!stored || !stored->is_object()) {
        return std::nullopt;
    }
    const auto& object = *stored;
    const auto eventID = object.find("eventID");
    const auto journal = object.find("journal");
    const auto osBuild = object.find("osBuild");
    const auto measuredAt = object.find("measuredAt");
    // One missing or mistyped field discards the whole mark, which later reads as a possible
    // change. A negative eventID is refused too, as it is not unsigned.
    if (eventID == object.end() || !eventID->is_number_unsigned() || journal == object.end() ||
        !journal->is_string() || osBuild == object.end() || !osBuild->is_string() ||
        measuredAt == object.end() || !measuredAt->is_number() ||
        !std::isfinite(measuredAt->get<double>())) {
        return std::nullopt;
    }
    return Mark{eventID->get<std::uint64_t>(), journal->get<std::string>(),
                osBuild->get<std::string>(), Date{measuredAt->get<double>()}};
}

void AppsChangeCheck::Mark::save(const std::optional<Mark>& mark, Preferences& preferences)
{
    if (!mark) {
        preferences.removeValue(key);
        return;
    }
    preferences.setValue(key, nlohmann::json{{"eventID", mark->eventID},
                                             {"journal", mark->journal},
                                             {"osBuild", mark->osBuild},
                                             {"measuredAt", mark->measuredAt.secondsSince1970}});
}

AppsChangeCheck AppsChangeCheck::standard(std::shared_ptr<const FolderChangeLog> log,
                                          const std::string& home)
{
    return AppsChangeCheck{std::move(log), {"/Applications", home + "/Applications"}};
}

bool AppsChangeCheck::appsMayHaveChanged(const std::optional<Mark>& mark,
                                         const std::string& currentBuild, Date now) const
{
    if (!mark || mark->osBuild != currentBuild) {
        return true;
    }
    // A mark dated in the future (the clock was set back) does not age.
    if (now.secondsSince1970 - mark->measuredAt.secondsSince1970 >= oneDay) {
        return true;
    }
    if (roots.empty() || !log) {
        return true;
    }
    // The first root's position stands for all of them: one mark holds a single journal and event
    // number.
    const auto position = log->position(roots.front());
    if (!position || position->journal != mark->journal) {
        return true;
    }
    const FolderChangeLogPosition since{mark->eventID, mark->journal};
    for (const auto& root : roots) {
        const auto changes = log->changes(root, since);
        // No answer from the log counts as a change; only an empty list for each root means
        // nothing happened.
        if (!changes || !changes->empty()) {
            return true;
        }
    }
    return false;
}

std::optional<AppsChangeCheck::Mark> AppsChangeCheck::advancedMark(const Mark& mark) const
{
    if (roots.empty() || !log) {
        return std::nullopt;
    }
    const auto position = log->position(roots.front());
    if (!position || position->journal != mark.journal) {
        return std::nullopt;
    }
    // measuredAt stays as it was, so advancing does not extend the day: a mark measured at second
    // 0 and advanced at 80,000 still expires at 86,400.
    Mark advanced = mark;
    advanced.eventID = position->eventID;
    return advanced;
}

std::optional<AppsChangeCheck::Mark> AppsChangeCheck::freshMark(const std::string& currentBuild,
                                                                Date measuredAt) const
{
    if (roots.empty() || !log) {
        return std::nullopt;
    }
    const auto position = log->position(roots.front());
    if (!position) {
        return std::nullopt;
    }
    return Mark{position->eventID, position->journal, currentBuild, measuredAt};
}

} // namespace korvane::app
