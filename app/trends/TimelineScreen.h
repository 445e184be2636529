#pragma once

// The Storage Trends page: the header with the Show menu, the Categories menu
// and the Period picker, then the period's summary, the chart card and the
// events on the chart; or an empty state when there is not enough history.
// It is built once and recomputes its values when a value it shows changes,
// showing them in place: the chart, the summary and the events list keep their
// widgets, and the selected marker stays selected until another period is
// chosen (a search or metric that leaves it out only hides it meanwhile).
// It writes only the model's trends metric (and, through the model, keeps an
// eye on a new folder), the chosen period and the "Compare with System Data"
// setting.
//
// Main thread.

#include "components/KeyedHolder.h"
#include "model/TimelineMetric.h"
#include "trends/TrendsPage.h"
#include "trends/TrendsSummary.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QActionGroup;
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

    // The Period picker: stores a new period and clears the selected marker;
    // the period already chosen changes nothing.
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
    void refreshShowMenu();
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
    QActionGroup* m_showChoices = nullptr;
    std::vector<std::pair<std::string, TimelineMetric>> m_showMenuChoices; // as last made
    QToolButton* m_categoriesButton = nullptr;
    QMenu* m_categoriesMenu = nullptr;
    std::vector<QAbstractButton*> m_rangeButtons;
    QWidget* m_empty = nullptr;
    QLabel* m_emptySymbol = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyDescription = nullptr;
    QLabel* m_takeaway = nullptr;
    KeyedHolder<std::vector<TrendsSummary::Tile>>* m_summary = nullptr;
    TimelineChartCardView* m_chart = nullptr;
    TrendMarkerList* m_list = nullptr;
};

} // namespace korvane::app
