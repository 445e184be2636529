#pragma once

// The page of one storage part of the home page: its header, then either the
// three Explore tools (for the part Korvane does not break down) or the
// group's 30-day trend, the recipes measured in it and the way to Clean Up.
// It asks the model for the page at every redraw and computes nothing itself.

#include <QWidget>
#include <string>

class QVBoxLayout;

namespace korvane::app {

class AppModel;

class StorageGroupView : public QWidget {
public:
    StorageGroupView(AppModel& model, std::string groupID, QWidget* parent = nullptr);
    void redraw();

private:
    AppModel& m_model;
    std::string m_groupID;
    QVBoxLayout* m_sections = nullptr;
};

} // namespace korvane::app
