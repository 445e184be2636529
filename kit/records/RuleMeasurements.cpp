#include "records/RuleMeasurements.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>

namespace korvane {

RuleMeasurements::RuleMeasurements(std::initializer_list<value_type> entries)
{
    m_entries.reserve(entries.size());
    for (const value_type& entry : entries) {
        emplace(entry.first, entry.second);
    }
}

RuleMeasurements::iterator RuleMeasurements::lowerBound(std::string_view ruleID)
{
    return std::lower_bound(m_entries.begin(), m_entries.end(), ruleID,
                            [](const value_type& entry, std::string_view id) {
                                return std::string_view(entry.first) < id;
                            });
}

RuleMeasurements::iterator RuleMeasurements::find(std::string_view ruleID)
{
    const auto at = lowerBound(ruleID);
    return at != m_entries.end() && std::string_view(at->first) == ruleID ? at : m_entries.end();
}

RuleMeasurements::const_iterator RuleMeasurements::find(std::string_view ruleID) const
{
    return const_cast<RuleMeasurements*>(this)->find(ruleID);
}

RuleMeasurement& RuleMeasurements::at(std::string_view ruleID)
{
    const auto found = find(ruleID);
    if (found == m_entries.end()) {
        throw std::out_of_range("no measurement of " + std::string(ruleID));
    }
    return found->second;
}

const RuleMeasurement& RuleMeasurements::at(std::string_view ruleID) const
{
    return const_cast<RuleMeasurements*>(this)->at(ruleID);
}

RuleMeasurement& RuleMeasurements::operator[](const SharedText& ruleID)
{
    return emplace(ruleID, RuleMeasurement{}).first->second;
}

template <class Measurement>
std::pair<RuleMeasurements::iterator, bool>
RuleMeasurements::place(const SharedText& ruleID, Measurement&& measurement, bool replace)
{
    const auto at = lowerBound(ruleID);
    if (at != m_entries.end() && at->first == ruleID) {
        if (replace) {
            at->second = std::forward<Measurement>(measurement);
        }
        return {at, false};
    }
    // The entry is made before anything moves: `ruleID` may be a text of
    // `measurement`, or of an entry here.
    return {m_entries.emplace(at, ruleID, std::forward<Measurement>(measurement)), true};
}

std::pair<RuleMeasurements::iterator, bool>
RuleMeasurements::emplace(const SharedText& ruleID, const RuleMeasurement& measurement)
{
    return place(ruleID, measurement, false);
}

std::pair<RuleMeasurements::iterator, bool>
RuleMeasurements::emplace(const SharedText& ruleID, RuleMeasurement&& measurement)
{
    return place(ruleID, std::move(measurement), false);
}

std::pair<RuleMeasurements::iterator, bool>
RuleMeasurements::insert_or_assign(const SharedText& ruleID, const RuleMeasurement& measurement)
{
    return place(ruleID, measurement, true);
}

std::pair<RuleMeasurements::iterator, bool>
RuleMeasurements::insert_or_assign(const SharedText& ruleID, RuleMeasurement&& measurement)
{
    return place(ruleID, std::move(measurement), true);
}

RuleMeasurements::iterator RuleMeasurements::insert_or_assign(const_iterator hint,
                                                              const SharedText& ruleID,
                                                              RuleMeasurement&& measurement)
{
    // The hint is right when the entry goes just before it.
    const bool afterPrevious = hint == m_entries.cbegin() || std::prev(hint)->first < ruleID;
    const bool beforeHint = hint == m_entries.cend() || ruleID < hint->first;
    if (afterPrevious && beforeHint) {
        return m_entries.emplace(hint, ruleID, std::move(measurement));
    }
    return insert_or_assign(ruleID, std::move(measurement)).first;
}

RuleMeasurements::size_type RuleMeasurements::erase(std::string_view ruleID)
{
    const auto found = find(ruleID);
    if (found == m_entries.end()) {
        return 0;
    }
    m_entries.erase(found);
    return 1;
}

void RuleMeasurements::merge(RuleMeasurements& source)
{
    if (source.empty()) {
        return;
    }
    if (empty()) {
        std::swap(m_entries, source.m_entries);
        return;
    }
    // Both are in id order: one pass, into an allocation of the joined size.
    std::vector<value_type> joined;
    joined.reserve(m_entries.size() + source.m_entries.size());
    std::vector<value_type> kept; // the entries of `source` whose id is here
    auto mine = m_entries.begin();
    for (auto& entry : source.m_entries) {
        while (mine != m_entries.end() && mine->first < entry.first) {
            joined.push_back(std::move(*mine++));
        }
        if (mine != m_entries.end() && mine->first == entry.first) {
            kept.push_back(std::move(entry));
        } else {
            joined.push_back(std::move(entry));
        }
    }
    std::move(mine, m_entries.end(), std::back_inserter(joined));
    m_entries = std::move(joined);
    source.m_entries = std::move(kept);
}

Json JsonCodec<RuleMeasurements>::encode(const RuleMeasurements& value)
{
    Json object = Json::object();
    for (const auto& [ruleID, measurement] : value) {
        object[detail::encodeKey(ruleID)] = toJson(measurement);
    }
    return object;
}

RuleMeasurements JsonCodec<RuleMeasurements>::decode(const JsonDecoder& decoder)
{
    RuleMeasurements values;
    const auto& object = decoder.object();
    values.reserve(object.size());
    for (const auto& [key, value] : object) {
        values.emplace(detail::decodeKey(decoder, key), decoder[key].decode<RuleMeasurement>());
    }
    return values;
}

} // namespace korvane
