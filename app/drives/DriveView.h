#pragma once

// The page of one external drive ("drive.page"): its name and size with
// Check Now (or "Checking…" while it is measured), the usage bar, the status
// line, a notice when it could not be read, the folders that grew or shrank,
// how its changes are noticed, when it was last measured with the Largest
// Files and Duplicates tools, the applications on it, and below all that the
// drive's storage map. Every text comes from DrivePresentation; the page
// keeps no state and redraws when the drives model or its map changes. A
// drive that was forgotten shows "Drive not found".
//
// Main thread.

#include "drives/DrivePresentation.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>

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
    void refresh();
    void openTool(bool largestFiles);

    AppModel& m_model;
    std::string m_driveID;
    std::optional<DrivePresentation::Page> m_page;
    QVBoxLayout* m_content = nullptr;
    QVBoxLayout* m_outer = nullptr;
    QPointer<QWidget> m_mapView;
    QPointer<MapModel> m_map;
};

} // namespace korvane::app
