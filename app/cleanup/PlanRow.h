#pragma once

// One item of the Clean Up page: a disclosure chevron, its leading control
// (a tick box when it can be cleaned automatically, a Quit button while an open
// app blocks it, else a symbol), the category icon, title, size and summary,
// the details when open, and a context menu. The row keeps no state: the page
// owns whether it is open, the model the selection and the quitting apps.
// Built once; update() shows a changed row in place, making the details only
// when they are first opened or list other places. Main thread only.

#include "cleanup/PlanPresentation.h"

#include <QWidget>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace korvane::app {

class AppModel;
class BytesText;
class DeviceBackupChoices;

class PlanRow : public QWidget {
public:
    PlanRow(AppModel& model, PlanPresentation::Row row, bool isExpanded,
            std::function<void(bool)> setExpanded, QWidget* parent = nullptr);

    // Shows `row` (of the same item) and whether it is open, in place.
    void update(PlanPresentation::Row row, bool isExpanded);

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
    void showRow();
    void toggle();
    void quitApps();
    void openDetails();
    // What the details list; they are made again only when it changes.
    std::string detailsKey() const;
    QWidget* makeDetails();

    AppModel& m_model;
    PlanPresentation::Row m_row;
    bool m_expanded;
    std::function<void(bool)> m_setExpanded;

    QToolButton* m_chevron;
    QPushButton* m_quit;
    QCheckBox* m_box;
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_new;
    BytesText* m_bytes;
    QLabel* m_summary;
    QVBoxLayout* m_body;
    QWidget* m_details = nullptr;
    DeviceBackupChoices* m_backups = nullptr;
    std::string m_detailsKey;
};

} // namespace korvane::app
