#pragma once

// One item of the Clean Up page: a disclosure chevron, its leading control
// (a tick box when it can be cleaned automatically, a Quit button while an open
// app blocks it, else a symbol), the category icon, title, size and summary,
// the details when open, and a context menu. The row keeps no state: the page
// owns whether it is open, the model the selection and the quitting apps.
// Main thread only.

#include "cleanup/PlanPresentation.h"

#include <QWidget>
#include <functional>

class QMenu;

namespace korvane::app {

class AppModel;

class PlanRow : public QWidget {
public:
    PlanRow(AppModel& model, PlanPresentation::Row row, bool isExpanded,
            std::function<void(bool)> setExpanded, QWidget* parent = nullptr);

    const PlanPresentation::Row& row() const { return m_row; }
    // The entries of the context menu, in order (also for tests).
    QMenu* makeContextMenu(QWidget* parent);

    // A tick box: Trash or a simulator tool, allowed to run automatically.
    static bool canBeTicked(const PlanItem& item);
    // "Review Removal Steps" for a guided item that names a guide; the
    // recovery guide only while the setting offers it.
    static bool offersGuide(const PlanItem& item, bool showsRecoveryGuide);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void toggle();
    void quitApps();
    void openDetails();
    QWidget* makeDetails();

    AppModel& m_model;
    PlanPresentation::Row m_row;
    bool m_expanded;
    std::function<void(bool)> m_setExpanded;
};

} // namespace korvane::app
