#pragma once

// The Trash tool: how much waits in the Trash and whether every Trash folder
// could be read, the folders when there are several or some are unreadable,
// and what Korvane itself moved to the Trash lately, with where each item
// came from. It never presents an unreadable Trash as empty and never
// empties the Trash.

#include <QWidget>

class QVBoxLayout;

namespace korvane::app {

class AppModel;

class TrashPage : public QWidget {
public:
    TrashPage(AppModel& model, QWidget* parent = nullptr);

    void refresh();

private:
    QWidget* makeSummary();
    QWidget* makeLocations();
    QWidget* makeRecentMoves();

    AppModel& m_model;
    QVBoxLayout* m_column;
    bool m_refreshQueued = false;
};

} // namespace korvane::app
