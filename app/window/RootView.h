#pragma once

// The main window's content while the services run: the sidebar beside the
// detail column (which follows the model's navigation), the toolbar with the
// scan status and controls, the sheets, the error alert and the toast the
// model asks for. It owns no data: everything shown is read from the model,
// everything changed is written back to it. Starts the model (its history
// load) when first shown.

#include "components/SheetHost.h"
#include "model/ModelTask.h"
#include "model/Navigation.h"
#include "window/DetailPages.h"
#include "window/PageRouting.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>
class QLabel;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolBar;

namespace korvane::app {

class Announcer;
class AppModel;
class ScanToolbarControl;
class SidebarView;
class StatusCluster;
class ToastView;

class RootView : public QWidget {
public:
    explicit RootView(AppModel& model, QWidget* parent = nullptr);
    ~RootView() override;

    AppModel& model() const { return m_model; }

    // Opens (or raises) the Settings window; set by the program.
    std::function<void()> openSettings;
    // Whether the one-time notice about usage counts is due (the controller's
    // condition); the notice stays until it turns false.
    std::function<bool()> usageNoticeDue;
    // After every dismissal of the privacy setup sheet, however it happened
    // (also when this view goes); it must reach the model only.
    std::function<void()> permissionSetupDismissed;
    // The stored "KorvaneFreeSpaceShows"; "freeNow" when unset.
    std::function<std::string()> freeSpaceShows;
    // Starts the model's single start-up task (its history load); the root
    // calls it each time it comes on screen. Tests of the window alone
    // replace it.
    std::function<void(AppModel&)> startModel;
    // The window's title changed (the page title, and "Demo Mode" beside it).
    std::function<void(const QString&)> titleChanged;

    QString title() const { return m_title; }
    SidebarView* sidebar() const { return m_sidebar; }
    StatusCluster* statusCluster() const { return m_status; }
    ScanToolbarControl* scanControl() const { return m_scanControl; }
    ToastView* toast() const { return m_toast; }
    // Speaks what the window's models announce to assistive technology.
    Announcer* announcer() const { return m_announcer; }
    QWidget* currentPage() const;
    SheetHost* sheet() const;

    // Reads the model again: the footer's stored style, the usage notice and
    // the relative times (the window calls it when it becomes active).
    void refreshAll();
    void refreshSheets();
    // The Privacy & Access button of the footer and the failure popover.
    void openPrivacyAccess();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshSidebar();
    void refreshFooter();
    void refreshStatus();
    void refreshScanControl();
    void refreshDetail();
    void refreshAlert();
    void presentSheet(SheetKind kind);
    std::optional<SheetKind> wantedSheet() const;
    void refreshTitle();
    void setTitle(const QString& title);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:

    AppModel& m_model;
    SidebarView* m_sidebar;
    QToolBar* m_toolbar;
    StatusCluster* m_status;
    ScanToolbarControl* m_scanControl;
    QWidget* m_detail; // the page with its header: the root's sheets sit over it
    QWidget* m_detailHeader;
    QPushButton* m_back;
    QLabel* m_detailTitle;
    QStackedWidget* m_stack;
    ToastView* m_toast;
    Announcer* m_announcer;

    std::optional<DetailPage> m_rootPage;
    std::vector<AppRoute> m_shownPath;
    QString m_title;

    QPointer<SheetHost> m_sheet;
    std::optional<SheetKind> m_sheetKind;
    QPointer<QMessageBox> m_alert;
    ModelTask m_startTask;
    bool m_appeared = false;
};

} // namespace korvane::app
