#pragma once

// The Activity page: What Changed, Storage Trends or Cleanup History, as the
// model's activityTab says. The page has no tab control of its own; the
// sidebar and the links choose the tab through the model.

#include <QWidget>

class QLineEdit;
class QVBoxLayout;

namespace korvane::app {

class AppModel;

class ActivityView : public QWidget {
public:
    explicit ActivityView(AppModel& model, QWidget* parent = nullptr);

private:
    void showTab();

    AppModel& m_model;
    QLineEdit* m_search;
    QVBoxLayout* m_content;
    QWidget* m_tab = nullptr;
    int m_shownTab = -1;
};

} // namespace korvane::app
