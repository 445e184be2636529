#include "model/TrashOutcomeMemory.h"

#include <cmath>

namespace korvane::app {

namespace {

// 2001-01-01 00:00:00 UTC in seconds since 1970.
constexpr double referenceDateOffset = 978'307'200.0;

std::map<std::string, Date> readMap(const nlohmann::json& stored, const char* key)
{
    std::map<std::string, Date> result;
    auto found = stored.find(key);
    if (found == stored.end() || !found->is_object())
        return result;
    for (const auto& [id, value] : found->items()) {
        if (!value.is_number())
            return {};
        double seconds = value.get<double>();
        if (!std::isfinite(seconds))
            continue;
        result.emplace(id, Date::fromSecondsSince1970(seconds + referenceDateOffset));
    }
    return result;
}

nlohmann::json writeMap(const std::map<std::string, Date>& entries)
{
    auto object = nlohmann::json::object();
    for (const auto& [id, date] : entries)
        object[id] = date.secondsSince1970 - referenceDateOffset;
    return object;
}

} // namespace

TrashOutcomeMemory TrashOutcomeMemory::load(const UserDefaults& defaults)
{
    TrashOutcomeMemory memory;
    auto stored = defaults.value(defaultsKey);
    if (!stored || !stored->is_object())
        return memory;
    memory.acknowledged = readMap(*stored, "acknowledged");
    memory.watched = readMap(*stored, "watched");
    memory.hasSeeded = true;
    return memory;
}

std::expected<void, DefaultsError> TrashOutcomeMemory::save(UserDefaults& defaults) const
{
    return defaults.set(defaultsKey,
                        {{"acknowledged", writeMap(acknowledged)}, {"watched", writeMap(watched)}});
}

} // namespace korvane::app
