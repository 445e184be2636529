#pragma once

// The Apple Intelligence storage details: every piece of the report's
// breakdown grouped by kind (removable, managed by macOS, used by macOS
// features) with each kind's status and total, optionally the locations on
// disk, "Review Removal Steps" (while the guides are offered) and "Done". It
// only reads the model, and redraws when the report, the setting or the text
// size change. Main thread.

#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace korvane::app {

class AppModel;

class AIDetailsSheet : public QWidget {
public:
    AIDetailsSheet(AppModel& model, std::function<void()> dismiss, QWidget* parent = nullptr);

    void refresh();

private:
    void scheduleRefresh();

    AppModel& m_model;
    std::function<void()> m_dismiss;
    QVBoxLayout* m_root;
    QWidget* m_body = nullptr;
    bool m_pending = false;
    bool m_showsLocations = false;
};

} // namespace korvane::app
