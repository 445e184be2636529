#pragma once

// A snapshot's measurements, keyed by recipe id, in the order of the ids.
//
// It reads like a std::map from id to measurement (find, at, contains,
// emplace, insert_or_assign, operator[], merge; iterating gives pairs in
// ascending id order), but keeps its entries side by side in one allocation:
// a loaded history holds them by the hundred thousand, and a tree would add
// about half as much again to each for its links. Lookups take any text
// (std::string, string_view, a literal) without copying it.
//
// Unlike a map's, inserting or erasing may move the other entries: hold no
// reference to an entry across a change of the same snapshot's measurements.
// An entry's key is never changed in place.

#include "records/RuleMeasurement.h"
#include "support/Json.h"
#include "support/SharedText.h"

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

class RuleMeasurements {
public:
    using key_type = SharedText;
    using mapped_type = RuleMeasurement;
    using value_type = std::pair<SharedText, RuleMeasurement>;
    using size_type = std::size_t;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    RuleMeasurements() = default;
    // Of two entries with one id, the first is kept, as a map's would be.
    RuleMeasurements(std::initializer_list<value_type> entries);

    iterator begin() noexcept { return m_entries.begin(); }
    iterator end() noexcept { return m_entries.end(); }
    const_iterator begin() const noexcept { return m_entries.begin(); }
    const_iterator end() const noexcept { return m_entries.end(); }
    const_iterator cbegin() const noexcept { return m_entries.cbegin(); }
    const_iterator cend() const noexcept { return m_entries.cend(); }

    bool empty() const noexcept { return m_entries.empty(); }
    size_type size() const noexcept { return m_entries.size(); }
    void clear() noexcept { m_entries.clear(); }
    // Room for `count` entries in all, so that adding them in id order
    // allocates once.
    void reserve(size_type count) { m_entries.reserve(count); }

    iterator find(std::string_view ruleID);
    const_iterator find(std::string_view ruleID) const;
    bool contains(std::string_view ruleID) const { return find(ruleID) != end(); }
    size_type count(std::string_view ruleID) const { return contains(ruleID) ? 1 : 0; }
    // Throws std::out_of_range when there is no such entry.
    RuleMeasurement& at(std::string_view ruleID);
    const RuleMeasurement& at(std::string_view ruleID) const;
    // The entry of `ruleID`, made empty when missing.
    RuleMeasurement& operator[](const SharedText& ruleID);

    // Adds the entry unless one with its id is there; the bool tells which.
    // The id may be the measurement's own ruleID, even when the measurement
    // is moved in (both are taken by reference, as a map's emplace does).
    std::pair<iterator, bool> emplace(const SharedText& ruleID, const RuleMeasurement& measurement);
    std::pair<iterator, bool> emplace(const SharedText& ruleID, RuleMeasurement&& measurement);
    // Adds the entry or replaces the one with its id; the bool is true when added.
    std::pair<iterator, bool> insert_or_assign(const SharedText& ruleID,
                                               const RuleMeasurement& measurement);
    std::pair<iterator, bool> insert_or_assign(const SharedText& ruleID,
                                               RuleMeasurement&& measurement);
    // The same, in constant time when `hint` is where the entry goes (the
    // end, for entries added in id order).
    iterator insert_or_assign(const_iterator hint, const SharedText& ruleID,
                              RuleMeasurement&& measurement);

    size_type erase(std::string_view ruleID);
    iterator erase(const_iterator position) { return m_entries.erase(position); }

    // Moves in every entry of `source` whose id is not here; the others stay
    // in `source`. Makes one allocation of the joined size.
    void merge(RuleMeasurements& source);
    void merge(RuleMeasurements&& source) { merge(source); }

    bool operator==(const RuleMeasurements&) const = default;

private:
    iterator lowerBound(std::string_view ruleID);
    template <class Measurement>
    std::pair<iterator, bool> place(const SharedText& ruleID, Measurement&& measurement,
                                    bool replace);

    std::vector<value_type> m_entries; // ascending ids, each once
};

// A JSON object from id to measurement, as a map is.
template <> struct JsonCodec<RuleMeasurements> {
    static Json encode(const RuleMeasurements& value);
    static RuleMeasurements decode(const JsonDecoder& decoder);
};

} // namespace korvane
