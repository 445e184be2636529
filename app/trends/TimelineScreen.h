#pragma once

// The Storage Trends page: the header with the Show menu, the Categories menu
// and the Period picker, then the period's summary, the chart card and the
// events on the chart; or an empty state when there is not enough history.
// It reads the application model and recomputes everything when a value it
// shows changes; it writes only the model's trends metric (and, through the
// model, keeps an eye on a new folder), the chosen period and the "Compare
// with System Data" setting.
//
// Main thread.

#include "trends/TrendsPage.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <set>
#include <string>

class QAction;
class QAbstractButton;
class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace korvane::app {

class AppModel;
class TimelineChartCardView;
class TrendMarkerList;

class TimelineScreen : public QWidget {
public:
    // Asks the user for a folder in the home folder and keeps an eye on it;
    // the folder's home-relative path as the model keeps it, or none.
    using FolderChooser = std::function<std::optional<std::string>(AppModel&, QWidget*)>;

    TimelineScreen(AppModel& model, FolderChooser chooseFolder, QWidget* parent = nullptr);

    const TrendsPage::Values& values() const { return m_values; }
    const std::string& rangeRaw() const { return m_rangeRaw; }
    const std::optional<std::string>& selectedMarkerID() const { return m_selectedMarkerID; }

    // The Period picker: stores the period and clears the selected marker.
    void setRangeRaw(const std::string& raw);
    // The Categories menu's switches.
    void setGroupHidden(DisplayGroup group, bool hidden);
    // Selects a marker (from the chart or the list) and shows it in both.
    void setSelectedMarkerID(std::optional<std::string> id);
    // "Keep an Eye on a Folder…": a chosen folder becomes the chart's metric.
    void keepAnEyeOnAFolder();

    TimelineChartCardView* chartCard() const { return m_chart; }
    TrendMarkerList* markerList() const { return m_list; }
    QMenu* showMenu() const { return m_showMenu; }

private:
    void refresh();
    void refreshHeader();
    void refreshContent();

    AppModel& m_model;
    FolderChooser m_chooseFolder;
    std::string m_rangeRaw;
    std::set<DisplayGroup> m_hiddenGroups;
    std::optional<std::string> m_selectedMarkerID;
    TrendsPage::Values m_values;
    Date m_now;

    QLabel* m_dateLine = nullptr;
    QWidget* m_controls = nullptr;
    QToolButton* m_metricButton = nullptr;
    QMenu* m_showMenu = nullptr;
    QToolButton* m_categoriesButton = nullptr;
    QMenu* m_categoriesMenu = nullptr;
    std::vector<QAbstractButton*> m_rangeButtons;
    QVBoxLayout* m_contentLayout = nullptr;
    QWidget* m_content = nullptr;
    TimelineChartCardView* m_chart = nullptr;
    TrendMarkerList* m_list = nullptr;
};

} // namespace korvane::app
