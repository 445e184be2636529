#pragma once

// The Trash tool: how much waits in the Trash and whether every Trash folder
// could be read, the folders when there are several or some are unreadable,
// and what Korvane itself moved to the Trash lately, with where each item
// came from. It never presents an unreadable Trash as empty and never
// empties the Trash.
//
// The page's widgets are made once; a change of the model updates their
// texts, and the folder list and the recent moves are made again only when
// what they list changed. Its buttons therefore stay the same widgets while
// a scan runs.

#include "records/Uuid.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace korvane::app {

class AppModel;
class GroupedSection;

class TrashPage : public QWidget {
public:
    TrashPage(AppModel& model, QWidget* parent = nullptr);

    // Brings every part up to the model's state now.
    void refresh();

    // What one row of the folder list or of the recent moves shows.
    struct LocationRow {
        std::string name;
        std::string place;
        std::string figures; // items and size, or empty when unreadable
        std::string problem; // why it could not be read, or empty
        bool operator==(const LocationRow&) const = default;
    };
    struct Locations {
        std::vector<LocationRow> rows;
        std::optional<std::string> hiddenNote;
        bool offersFullDiskAccess = false;
        bool operator==(const Locations&) const = default;
    };
    struct RecentRow {
        std::string title;
        std::string figures; // "55.3 MB · 1 minute ago"
        std::vector<std::pair<std::string, std::string>> paths; // text, full path
        std::optional<std::string> more;
        std::optional<Uuid> putBackID; // the operation put back, when it can be
        bool operator==(const RecentRow&) const = default;
    };

private:
    void buildSummary(QVBoxLayout* column);
    void refreshSummary();
    void refreshLocations();
    void refreshRecentMoves();

    AppModel& m_model;
    QVBoxLayout* m_column;
    bool m_refreshQueued = false;

    QWidget* m_summary = nullptr;
    // One block per state of the Trash; the state's own is shown.
    QWidget* m_notScanned = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_available = nullptr;
    QLabel* m_size = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_denied = nullptr;
    QLabel* m_deniedDiagnostic = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_failed = nullptr;
    QLabel* m_failedMessage = nullptr;
    QWidget* m_remeasuring = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_open = nullptr;

    QWidget* m_locationsSlot = nullptr;
    GroupedSection* m_locations = nullptr;
    std::optional<Locations> m_shownLocations;
    QWidget* m_recentSlot = nullptr;
    GroupedSection* m_recent = nullptr;
    std::optional<std::vector<RecentRow>> m_shownRecent;
};

} // namespace korvane::app
