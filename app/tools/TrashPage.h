#pragma once

// The Trash tool: how much waits in the Trash and whether every Trash folder
// could be read, the folders when there are several or some are unreadable,
// and what Korvane itself moved to the Trash lately: for each move whether
// its items are still in the Trash and where they lie there, Put Back while
// its record can, and its details in Cleanup History. It never presents an
// unreadable Trash as empty and never empties the Trash.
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
class SmoothDisclosure;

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
        bool readable = false;
        bool operator==(const LocationRow&) const = default;
    };
    struct Locations {
        std::vector<LocationRow> rows;
        std::optional<std::string> hiddenNote;
        bool offersFullDiskAccess = false;
        bool operator==(const Locations&) const = default;
    };
    // One moved item: whether it is still in the Trash, then where it is
    // (its place in the Trash, or where it came from when the Trash did not
    // say), with the full path as help.
    struct PathLine {
        std::string presence; // "In the Trash", "Location not reported", ...
        bool hasTrashPath = false;
        std::string location; // "Home › .local › share › Trash › files"
        std::string fullPath;
        bool operator==(const PathLine&) const = default;
    };
    struct RecentRow {
        std::string symbol; // a clean-up's receipt, or a removal's record
        std::string title;
        std::string figures; // "55.3 MB · 1 minute ago"
        std::vector<PathLine> paths;
        std::optional<std::string> more; // "and 2 more"
        std::optional<Uuid> putBackID;   // the operation put back, when it can be
        std::string historyID;           // the record Details opens in Cleanup History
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
    SmoothDisclosure* m_deniedDisclosure = nullptr; // closed until the user opens it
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
