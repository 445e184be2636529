#pragma once

// The owner details page: everything known of one storage owner, its size
// and growth, the categories it stores, its recent events, the clean-up
// opportunities among its data and the storage alerts that watch it.
// Rebuilt from the model whenever a value it shows changes.
//
// Main thread.

#include <QWidget>
#include <string>

class QVBoxLayout;

namespace korvane::app {

class AppModel;

class OwnerDetailView : public QWidget {
public:
    OwnerDetailView(AppModel& model, std::string ownerID, QWidget* parent = nullptr);

private:
    void refresh();

    AppModel& m_model;
    std::string m_ownerID;
    QVBoxLayout* m_content = nullptr;
};

} // namespace korvane::app
