#pragma once

// The one-line count of the clean-ups of the last 30 days with the way to
// Cleanup History ("2 cleanups in the last 30 days · View Cleanup History"),
// shown under the What Changed list, on the Clean Up page and on Home. It
// reads the model's receipts and operation records and redraws when either
// changes, in place; hidden while there is no clean-up history at all. Main
// thread only.

#include <QWidget>

class QLabel;

namespace korvane::app {

class AppModel;

class CleanupHistoryLine : public QWidget {
public:
    explicit CleanupHistoryLine(AppModel& model, QWidget* parent = nullptr);

    // Draws the line from the model now.
    void refresh();

private:
    AppModel& m_model;
    QLabel* m_count;
};

} // namespace korvane::app
