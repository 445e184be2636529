#pragma once

// The application-size items offered to the desktop's search, kept in a file
// of our own ($XDG_DATA_HOME/Korvane/search-items.json), so results survive
// a restart. An item expires 30 days after its measurement: expired items are
// never offered and are dropped at the next write.
//
// A search matches an item when every term is found, ignoring case, in its
// title or one of its keywords.
//
// Main thread only. Writes are atomic (a new file renamed over the old); a
// failed write is logged and the items stay in memory.

#include "SpotlightAppIndex.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app {

class SearchItemStore final : public SpotlightAppIndex {
public:
    static constexpr double lifetime = 2592000; // 30 days

    // `file`: where the items are kept; `now`: seconds since 1970.
    SearchItemStore(std::string file, std::function<double()> now);

    static std::string liveFile();

    void replace(std::vector<SpotlightAppEntry> entries) override;
    void removeAll() override;
    void removeItem(const std::string& identifier) override;

    // The identifiers of the items that match every term, in the stored order.
    std::vector<std::string> search(const std::vector<std::string>& terms) const;
    // Of `identifiers`, those still offered that match every term.
    std::vector<std::string> refine(const std::vector<std::string>& identifiers,
                                    const std::vector<std::string>& terms) const;
    // The item, unless it is unknown or expired.
    std::optional<SpotlightAppEntry> item(const std::string& identifier) const;

private:
    bool isLive(const SpotlightAppEntry& entry) const;
    void write(const char* label);

    std::string m_file;
    std::function<double()> m_now;
    std::vector<SpotlightAppEntry> m_items;
    std::string m_storedText; // what the file holds, so that an unchanged list is not written
};

} // namespace korvane::app
