/*
 * Lays out the main window's content, a toolbar over a sidebar and a stack of detail pages, and
 * keeps it in step with AppModel. Picks and scan buttons write to the model; its signals then call
 * the refresh methods, which read the model afresh and update one part each. The stack holds the
 * root page at the bottom and one page per step of the path above it. Sheets and the error alert
 * are also driven by the model, and closing them reports back to it. Showing the view starts the
 * model.
 */
#include "window/RootView.h"

#include "components/Announcer.h"
#include "components/Components.h"
#include "components/QtText.h"
#include "components/SheetHost.h"
#include "model/AppModel.h"
#include "model/DrivesModel.h"
#include "model/StorageToolsModel.h"
#include "services/UserDefaults.h"
#include "support/Localized.h"
#include "window/FreeSpaceText.h"
#include "window/RelativeTimeText.h"
#include "window/ScanStatus.h"
#include "window/ScanToolbarControl.h"
#include "window/SidebarFooter.h"
#include "window/SidebarView.h"
#include "window/StatusCluster.h"
#include "window/ToastView.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane::app {

namespace {

// Turns the sidebar's text form of an entry back into its value. A text that matches no entry
// gives none, and the pick is then ignored.
std::optional<SidebarEntry> entryNamed(const std::string& raw)
{
    for (SidebarEntry entry : allSidebarEntries)
        if (rawValue(entry) == raw)
            return entry;
    return std::nullopt;
}

// The drives the sidebar lists, as the drives model orders them; an included
// drive that is unplugged is listed as not connected.
std::vector<SidebarView::DriveRow> sidebarDriveRows(const DrivesModel& drives)
{
    std::vector<SidebarView::DriveRow> rows;
    for (const KnownDrive& known : drives.sidebarDrives())
        rows.push_back(
            {known.id(), known.drive.name, known.drive.kind, drives.isConnected(known.id())});
    return rows;
}

} // namespace

// Works in a fixed order: widgets first, then the handlers that write to the model, then the
// signal connections, and one full refresh at the end. The refresh methods use the widgets without
// checking them, so they must not run before the layout is complete.
RootView::RootView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName("root");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName("toolbar");
    m_toolbar->setMovable(false);
    auto* spacer = new QWidget(m_toolbar);
    // The empty widget takes up the spare width, which pushes the status and the scan control to
    // the far end of the toolbar.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolbar->addWidget(spacer);
    m_status = new StatusCluster(m_toolbar);
    m_toolbar->addWidget(m_status);
    m_scanControl = new ScanToolbarControl(m_toolbar);
    m_toolbar->addWidget(m_scanControl);
    column->addWidget(m_toolbar);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName("root.split");
    splitter->setChildrenCollapsible(false);
    m_sidebar = new SidebarView(splitter);
    m_sidebar->setMinimumWidth(190);
    m_sidebar->setMaximumWidth(260);
    auto* detail = new QWidget(splitter);
    detail->setObjectName("detail");
    m_detail = detail;
    auto* detailColumn = new QVBoxLayout(detail);
    detailColumn->setContentsMargins(0, 0, 0, 0);
    detailColumn->setSpacing(0);
    m_detailHeader = new QWidget(detail);
    auto* header = new QHBoxLayout(m_detailHeader);
    header->setContentsMargins(16, 10, 16, 6);
    m_back = new QPushButton(
        buttonText("\u2039 " + localized("Back", "Returns to the page beneath")), m_detailHeader);
    m_back->setObjectName("detail.back");
    m_back->setFlat(true);
    header->addWidget(m_back);
    m_detailTitle = plainLabel("", 15, QFont::DemiBold, m_detailHeader);
    m_detailTitle->setObjectName("detail.title");
    header->addWidget(m_detailTitle, 1);
    detailColumn->addWidget(m_detailHeader);
    m_stack = new QStackedWidget(detail);
    m_stack->setObjectName("detail.stack");
    detailColumn->addWidget(m_stack, 1);
    // The sidebar has to come first, because the stretch factors below go by index: 0 keeps its
    // width, 1 takes the extra space when the window grows.
    splitter->addWidget(m_sidebar);
    splitter->addWidget(detail);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({210, 890});
    column->addWidget(splitter, 1);

    m_toast = new ToastView(this);
    m_announcer = new Announcer(this);

    // --- writes to the model ---
    m_sidebar->onPick = [this](const SidebarPick& pick) {
        if (const auto* drive = std::get_if<SidebarPick::SelectDrive>(&pick.value)) {
            // Picking the drive that is already selected is a way back from its pushed pages, so
            // the path is cleared here and does not depend on a change of selection.
            if (m_model.selectedDriveID() == drive->driveID)
                m_model.setPath({}); // the drive's own page again
            m_model.setSelectedDriveID(drive->driveID);
        } else if (const auto* entry = std::get_if<SidebarPick::SelectEntry>(&pick.value)) {
            if (const auto found = entryNamed(entry->rawValue)) {
                // The entry already shown: back to its page's root.
                if (m_model.sidebarEntry() == found && !m_model.selectedDriveID())
                    m_model.setPath({});
                m_model.select(*found);
            }
        }
        // The highlight is the model's, also when the pick changed nothing.
        refreshSidebar();
    };
    m_sidebar->footer()->onPrivacyAccess = [this] { openPrivacyAccess(); };
    m_sidebar->footer()->onSettings = [this] {
        if (openSettings)
            openSettings();
    };
    // Ticks once per refresh, when the status or the footer next changes.
    m_status->timer()->setSingleShot(true);
    // The timer fires once and is started again inside refreshStatus, so each tick arranges the
    // next one. Leaving that call out would stop the clock.
    m_status->onTick = [this] {
        refreshStatus();
        refreshFooter();
    };
    m_status->onPrivacyAccess = [this] { openPrivacyAccess(); };
    m_status->onTryAgain = [this] { m_model.startScan(ScanKind::quick); };
    // The toolbar's quick scan is a request for "scan now", so the model chooses the actual kind;
    // other kinds go through as picked. Try Again above asks for a quick scan outright.
    m_scanControl->onScan = [this](ScanKind kind) {
        m_model.startScan(kind == ScanKind::quick ? m_model.scanNowKind() : kind);
    };
    m_scanControl->onStop = [this] { m_model.cancelScan(); };
    // Changes a copy of the path and hands it back. The page itself leaves the stack later, when
    // pathChanged reaches refreshDetail.
    connect(m_back, &QPushButton::clicked, this, [this] {
        auto path = m_model.path();
        if (!path.empty()) {
            path.pop_back();
            m_model.setPath(std::move(path));
        }
    });

    // --- reads from the model ---
    AppModel* m = &m_model;
    // Giving this as the context object ends each connection with the view, so no slot runs on a
    // destroyed one.
    const auto on = [this, m](auto signal, auto slot) { connect(m, signal, this, slot); };
    // The pushed pages belong to the old section, so the path is emptied before the detail is
    // refreshed. A further refresh caused by pathChanged finds nothing left to change.
    on(&AppModel::selectionChanged, [this] {
        m_model.setPath({});
        refreshSidebar();
        refreshDetail();
    });
    // The same rule for drives: the path never carries over from one drive to another or back to a
    // section.
    on(&AppModel::selectedDriveIDChanged, [this] {
        m_model.setPath({});
        refreshSidebar();
        refreshDetail();
    });
    on(&AppModel::pathChanged, [this] {
        refreshSidebar();
        refreshDetail();
    });
    on(&AppModel::activityTabChanged, [this] {
        refreshSidebar();
        refreshDetail();
    });
    on(&AppModel::isLoadedChanged, [this] { refreshDetail(); });
    // Home comes before the whole history, with the newest snapshot.
    on(&AppModel::snapshotsChanged, [this] {
        // Once the history is loaded, detailPage no longer looks at whether a snapshot exists, so
        // new snapshots cannot change the root page.
        if (!m_model.isLoaded())
            refreshDetail();
    });
    on(&AppModel::settingsOpenRequestsChanged, [this] {
        if (openSettings)
            openSettings();
    });
    // Looping over the signals in a braced list works only while they share one signature; a
    // signal with other parameters needs its own connection.
    for (auto signal : {&AppModel::scanStateChanged, &AppModel::latestScanChanged,
                        &AppModel::snapshotsChanged, &AppModel::isAutomaticScanChanged}) {
        on(signal, [this] {
            refreshStatus();
            refreshScanControl();
        });
    }
    // A scan's progress changes the status area and nothing else.
    on(&AppModel::scanProgressChanged, [this] { refreshStatus(); });
    // The latest scan and the snapshots are also in the list above; the footer is connected apart,
    // because the volume reading concerns it alone.
    for (auto signal : {&AppModel::volumeReadingChanged, &AppModel::latestScanChanged,
                        &AppModel::snapshotsChanged})
        on(signal, [this] { refreshFooter(); });
    on(&AppModel::toastChanged, [this] { m_toast->setMessage(m_model.toast()); });
    on(&AppModel::errorMessageChanged, [this] { refreshAlert(); });
    for (auto signal : {&AppModel::cleanupFlowChanged, &AppModel::aiCleanupChanged,
                        &AppModel::showingPermissionSetupChanged})
        on(signal, [this] { refreshSheets(); });
    // The Explore tool is part of the section's title, so a change of tool reaches the sidebar and
    // the detail although the section stays the same.
    connect(&m_model.storageTools(), &StorageToolsModel::selectionChanged, this, [this] {
        refreshSidebar();
        refreshDetail();
    });
    for (auto changed : {&DrivesModel::connectedDrivesChanged, &DrivesModel::knownDrivesChanged,
                         &DrivesModel::includedDrivesChanged})
        connect(&m_model.drives(), changed, this, [this] { refreshSidebar(); });

    // Kept in a replaceable hook. The view can be shown many times, so a start that is still
    // running is left alone instead of being launched twice.
    startModel = [this](AppModel& model) {
        if (m_startTask.isValid() && !m_startTask.isFinished())
            return;
        // The task may first run after the model is gone; the guarded pointer is then null and
        // nothing is started.
        QPointer<AppModel> weak(&model);
        m_startTask = ModelTask::start([weak](std::stop_token) -> QCoro::Task<> {
            if (weak)
                co_await weak->startIfNeeded();
        });
    };
    m_sidebar->footer()->setDemo(m_model.services().isDemo);
    refreshAll();
}

RootView::~RootView()
{
    // The start task is told to stop, as nothing here waits for it any longer.
    m_startTask.cancel();
}

SheetHost* RootView::sheet() const
{
    return m_sheet;
}

QWidget* RootView::currentPage() const
{
    return m_stack->currentWidget();
}

void RootView::refreshAll()
{
    refreshSidebar();
    refreshFooter();
    refreshStatus();
    refreshScanControl();
    refreshDetail();
    m_toast->setMessage(m_model.toast());
    refreshAlert();
    refreshSheets();
}

void RootView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A Settings request made while no main window was on screen.
    if (m_model.settingsOpenPending()) {
        // Cleared before the hook runs, so that another show event during the opening does not
        // open Settings a second time.
        m_model.setSettingsOpenPending(false);
        if (openSettings)
            openSettings();
    }
    // Runs on every show, not just the first; the default hook only holds back while an earlier
    // start is unfinished.
    if (startModel)
        startModel(m_model);
    m_appeared = true;
}

void RootView::openPrivacyAccess()
{
    m_model.openPrivacyAccess();
}

void RootView::refreshSidebar()
{
    m_sidebar->setDrives(sidebarDriveRows(m_model.drives()));
    const auto entry = m_model.sidebarEntry();
    m_sidebar->setSelectionTag(sidebarSelectionTag(
        m_model.selectedDriveID(),
        entry ? std::optional<std::string>(std::string(rawValue(*entry))) : std::nullopt,
        m_model.path()));
}

void RootView::refreshFooter()
{
    // The preference is read anew on each refresh; without a hook the default style applies.
    const std::string stored =
        freeSpaceShows ? freeSpaceShows() : std::string(defaultFreeSpaceShows);
    m_sidebar->footer()->setVolume(m_model.currentVolume(), freeSpaceStyle(stored));
}

void RootView::refreshStatus()
{
    // One reading of the clock serves both the text and the wait, so the two cannot disagree about
    // the current count.
    const Date now = wallClockNow();
    const auto measured = m_model.latestMeasurementDate();
    m_status->setStatus(
        ScanStatus::make(m_model.scanState(), measured, now, TextLocale::current()));
    // Said again as soon as "how long ago" changes, as the tray panel says
    // it; the footer's free space at least every half minute.
    const int wanted =
        std::min(measured ? millisecondsUntilAgoChanges(*measured, now) : 30'000, 30'000);
    QTimer* timer = m_status->timer();
    // A timer due sooner is left running. Scan progress calls this method again and again, and
    // restarting each time would keep pushing the tick away. With 10 s left and 30 s wanted
    // nothing changes; with 25 s left and 10 s wanted it restarts at 10.
    if (!timer->isActive() || timer->remainingTime() > wanted)
        timer->start(wanted);
}

void RootView::refreshScanControl()
{
    m_scanControl->setChoice(scanToolbarChoice(m_model.scanState().isScanning(),
                                               m_model.isAutomaticScan(), m_model.hasAnyScan()));
}

void RootView::refreshDetail()
{
    // No selection is treated as Home, so there is a root page in every case.
    const SidebarItem section = m_model.selection().value_or(SidebarItem::today);
    // A drive's page is titled by the drive, not by the section it was
    // opened from.
    std::string sectionTitle = m_model.sidebarTitle(section);
    // A drive id the drives model does not know keeps the section's title.
    if (const auto& driveID = m_model.selectedDriveID())
        if (const auto known = m_model.drives().knownDrive(*driveID))
            sectionTitle = known->drive.name;
    const DetailPage root = detailPage(section, m_model.isLoaded(), m_model.selectedDriveID(),
                                       sectionTitle, !m_model.snapshots().empty());
    // The whole description is compared, title included, so a renamed drive also gets a new root
    // page. On the first call m_rootPage is unset and differs from any page.
    if (root != m_rootPage) {
        // A new root page: every pushed page goes with the old one.
        while (m_stack->count() > 0) {
            QWidget* page = m_stack->widget(m_stack->count() - 1);
            m_stack->removeWidget(page);
            // Deletion waits for the event loop, because the page may be the very one whose button
            // led to this call.
            page->deleteLater();
        }
        // The pushed pages have just been removed; keeping their routes would make the comparison
        // below count pages that no longer exist.
        m_shownPath.clear();
        m_stack->addWidget(makeDetailPage(m_model, root));
        m_rootPage = root;
    }
    // Keep the pages the path still shares with what is shown.
    const auto& path = m_model.path();
    // With A, D shown and A, B, C wanted, one step is shared: D is removed, then B and C are
    // added, while A keeps its widget and whatever state it holds.
    std::size_t shared = 0;
    while (shared < path.size() && shared < m_shownPath.size() &&
           path[shared] == m_shownPath[shared])
        ++shared;
    // The stack always holds one page more than m_shownPath, the root. Popping the two together
    // keeps that true and never reaches the root page.
    while (m_shownPath.size() > shared) {
        QWidget* page = m_stack->widget(m_stack->count() - 1);
        m_stack->removeWidget(page);
        page->deleteLater();
        m_shownPath.pop_back();
    }
    for (std::size_t i = shared; i < path.size(); ++i) {
        m_stack->addWidget(makeDetailPage(m_model, routeDestination(path[i])));
        m_shownPath.push_back(path[i]);
    }
    // The last page is the top of the path, or the root page when the path is empty.
    m_stack->setCurrentIndex(m_stack->count() - 1);
    m_back->setVisible(!path.empty());
    // Installing the same filter again does not double it; Qt only moves it to the front, so
    // repeated refreshes do no harm.
    if (QWidget* page = m_stack->currentWidget())
        page->installEventFilter(this); // its own title may change
    refreshTitle();
}

void RootView::refreshTitle()
{
    // The section's title for a root page; for a pushed one its route's
    // title, else the one the page gives itself (the finding's, the group's,
    // the guide's name).
    const auto& path = m_model.path();
    QString title = qt(m_rootPage ? m_rootPage->title.value_or(std::string()) : std::string());
    if (!path.empty()) {
        const DetailPage top = routeDestination(path.back());
        const QWidget* page = m_stack->currentWidget();
        // A route without a title borrows the page's window title, which may be set later;
        // eventFilter then brings control back here.
        title = top.title ? qt(*top.title) : page ? page->windowTitle() : QString();
    }
    m_detailTitle->setText(title);
    // The header label may stay empty, but the window falls back to the application's name.
    QString window = title.isEmpty() ? QStringLiteral("Korvane") : title;
    if (m_model.services().isDemo)
        window += " \u2014 " + qt(localized("Demo Mode", "Window subtitle in Demo Mode"));
    setTitle(window);
}

bool RootView::eventFilter(QObject* watched, QEvent* event)
{
    // Only the page on top counts: those beneath it may rename themselves without touching the
    // header. The event is passed on, not consumed.
    if (event->type() == QEvent::WindowTitleChange && watched == m_stack->currentWidget())
        refreshTitle();
    return QWidget::eventFilter(watched, event);
}

void RootView::setTitle(const QString& title)
{
    // Stops titleChanged from being called when a refresh leads to the same title.
    if (title == m_title)
        return;
    m_title = title;
    if (titleChanged)
        titleChanged(title);
}

void RootView::refreshAlert()
{
    const auto& message = m_model.errorMessage();
    if (!message) {
        // The model withdrew its message, so the alert goes too. Closing it runs the finished
        // handler, which clears a message that is already none.
        if (m_alert)
            m_alert->close();
        return;
    }
    // One box serves all messages: an error that arrives while it is up replaces its text instead
    // of stacking a second alert.
    if (!m_alert) {
        m_alert = new QMessageBox(QMessageBox::Warning, "Korvane", QString(), QMessageBox::NoButton,
                                  this);
        m_alert->setObjectName("alert.error");
        // Error texts may contain characters that look like markup; plain text shows them
        // literally.
        m_alert->setTextFormat(Qt::PlainText);
        m_alert->addButton(qt(localized("OK", "Alert button")), QMessageBox::RejectRole);
        m_alert->setWindowModality(Qt::WindowModal);
        m_alert->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_alert, &QMessageBox::finished, this, [this] {
            // Dismissing clears the message; presenting it writes nothing.
            m_model.setErrorMessage(std::nullopt);
        });
    }
    // The model's text is shown as it stands, not looked up for translation.
    m_alert->setText(qt(*message));
    // Opens without blocking, so the caller goes on at once and the answer arrives through the
    // finished handler.
    m_alert->open();
}

std::optional<SheetKind> RootView::wantedSheet() const
{
    // The order of the tests is the priority. If a clean-up and the permission setup are both
    // wanted, the clean-up shows first and the setup follows when it ends.
    if (m_model.cleanupFlow())
        return SheetKind::cleanup;
    if (m_model.aiCleanup())
        return SheetKind::aiCleanup;
    if (m_model.showingPermissionSetup())
        return SheetKind::permissionSetup;
    if (usageNoticeDue && usageNoticeDue())
        return SheetKind::usageCountsNotice;
    return std::nullopt;
}

void RootView::refreshSheets()
{
    // The sheets come one at a time, in their order.
    const auto wanted = wantedSheet();
    // The right sheet is already up, and presenting it again would lose what the user has done in
    // it.
    if (m_sheet && wanted == m_sheetKind)
        return;
    if (m_sheet) {
        // Both members are cleared before dismiss, so the finished handler no longer recognises
        // the sheet and returns without scheduling another refresh.
        SheetHost* shown = m_sheet;
        m_sheet = nullptr;
        m_sheetKind.reset();
        shown->dismiss();
    }
    if (wanted)
        presentSheet(*wanted);
}

namespace {

// What a sheet's end writes back to the model, however it ended (its own
// buttons, Escape, this view going); the usage notice writes nothing.
void writeSheetEnd(AppModel& model, SheetKind kind, const std::function<void()>& setupDismissed)
{
    switch (kind) {
    case SheetKind::cleanup:
        // The model may have cleared the flow itself, which is one way the sheet comes to close;
        // the check avoids writing none a second time.
        if (model.cleanupFlow())
            model.setCleanupFlow(std::nullopt);
        break;
    case SheetKind::aiCleanup:
        if (model.aiCleanup())
            model.setAiCleanup(std::nullopt);
        break;
    case SheetKind::permissionSetup:
        // Written without a check, and the hook runs each time this sheet ends, whichever side
        // ended it.
        model.setShowingPermissionSetup(false);
        if (setupDismissed)
            setupDismissed();
        break;
    case SheetKind::usageCountsNotice:
    // The Explore page presents the removal sheets itself.
    case SheetKind::appUninstall:
    case SheetKind::largestFileRemoval:
    case SheetKind::duplicateRemoval:
        break;
    }
}

} // namespace

void RootView::presentSheet(SheetKind kind)
{
    // The end handler can run while the application is being torn down, so it holds a guarded
    // pointer instead of the reference.
    QPointer<AppModel> model(&m_model);
    // Over the page, not over the sidebar.
    SheetHost* sheet = SheetHost::present(
        *m_detail,
        [this, kind](std::function<void()> dismiss) {
            return makeSheet(kind, m_model, std::move(dismiss));
        },
        [model, kind, dismissed = permissionSetupDismissed] {
            // This handler does not capture the view, so it does not depend on the view still
            // being there. The dismissal hook is a copy taken when the sheet was presented;
            // assigning a new one later does not affect a sheet already up.
            if (model)
                writeSheetEnd(*model, kind, dismissed);
        });
    m_sheet = sheet;
    m_sheetKind = kind;
    // Runs for a sheet that ended by itself. The writing back to the model belongs to the handler
    // above; this one only forgets the sheet and looks for the next.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_sheet != sheet)
            return; // replaced by refreshSheets
        m_sheet = nullptr;
        m_sheetKind.reset();
        // A sheet still wanted comes back once control returns to the loop:
        // when the window or the application is closing (a quit closes every
        // window, sheets first), the loop has ended by then and nothing
        // reopens it.
        QTimer::singleShot(0, this, [this] { refreshSheets(); });
    });
}

} // namespace korvane::app
