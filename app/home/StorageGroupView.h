#pragma once

// The page of one storage part of the home page: its header, then either the
// three Explore tools (for the part Korvane does not break down) or the
// group's 30-day trend, the recipes measured in it and the way to Clean Up.
// It asks the model for the page after each burst of changes and computes
// nothing itself; it is built once and shows each new page in place, the
// recipes through a list model.

#include "components/KeyedListModel.h"
#include "model/StorageGroupPresentation.h"

#include <QWidget>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;

namespace korvane::app {

class AppModel;
class GroupedSection;
template <class T> class KeyedHolder;

class StorageGroupView : public QWidget {
public:
    StorageGroupView(AppModel& model, std::string groupID, QWidget* parent = nullptr);
    // Shows the model's page now.
    void redraw();

private:
    void build();

    AppModel& m_model;
    std::string m_groupID;
    std::optional<StorageGroupPresentation::Page> m_page;
    QWidget* m_empty = nullptr;
    QWidget* m_header = nullptr;
    QLabel* m_capsule = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_facts = nullptr;
    QLabel* m_description = nullptr;
    QWidget* m_tools = nullptr;
    // The trend's values and its colour's name.
    KeyedHolder<std::pair<std::vector<double>, std::string>>* m_trend = nullptr;
    GroupedSection* m_locationsSection = nullptr;
    QWidget* m_noLocations = nullptr;
    KeyedListModel<StorageGroupPresentation::Location> m_locations;
    QWidget* m_cleanUp = nullptr;
    QLabel* m_cleanUpLine = nullptr;
};

} // namespace korvane::app
