#pragma once

// The page of one external drive ("drive.page"): its name and size with
// Check Now (or "Checking…" while it is measured), the usage bar, the status
// line, a notice when it could not be read, the folders that grew or shrank,
// how its changes are noticed, when it was last measured with the Largest
// Files and Duplicates tools, the applications on it, and below all that the
// drive's storage map. Every text comes from DrivePresentation; the page
// keeps no state of its own. Its widgets are made once and show what the
// presentation says: a change of the drives model that changes nothing of
// this drive's page (another drive measured) changes nothing here. A drive
// that was forgotten shows "Drive not found".
//
// Main thread.

#include "drives/DrivePresentation.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace korvane::app {

class AppModel;
class MapModel;

// The storage map model of a drive, kept by the drives model so the map
// keeps its period and place between visits; made on first use.
MapModel& driveMap(AppModel& model, const std::string& driveID);

class DriveView : public QWidget {
public:
    DriveView(AppModel& model, std::string driveID, QWidget* parent = nullptr);

    const std::string& driveID() const { return m_driveID; }
    // The texts shown; none when the drive is not found.
    const std::optional<DrivePresentation::Page>& page() const { return m_page; }

    void checkNow();
    void openLargestFiles();
    void openDuplicates();

private:
    // Everything the page shows, to tell whether a change of the drives
    // model concerns this drive at all.
    struct Shown {
        std::optional<DrivePresentation::Page> page;
        DrivePresentation::Controls controls;
        std::string symbol;
        std::optional<std::string> problem;
        std::optional<std::string> applications;
        bool operator==(const Shown&) const = default;
    };

    void build();
    void refresh();
    void apply(const Shown& shown);
    void openTool(bool largestFiles);

    AppModel& m_model;
    std::string m_driveID;
    std::optional<DrivePresentation::Page> m_page;
    std::optional<Shown> m_shown;
    QVBoxLayout* m_outer = nullptr;
    QWidget* m_notFound = nullptr;
    QWidget* m_content = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_size = nullptr;
    QLabel* m_checking = nullptr;
    QPushButton* m_checkNow = nullptr;
    QProgressBar* m_usage = nullptr;
    QLabel* m_status = nullptr;
    QVBoxLayout* m_problemSlot = nullptr;
    QWidget* m_changes = nullptr;
    QLabel* m_watching = nullptr;
    QLabel* m_lastChecked = nullptr;
    QPushButton* m_largest = nullptr;
    QPushButton* m_duplicates = nullptr;
    QLabel* m_applications = nullptr;
    QTimer* m_clock = nullptr; // tells the minutes since a recent check
    QPointer<QWidget> m_mapView;
    QPointer<MapModel> m_map;
};

} // namespace korvane::app
