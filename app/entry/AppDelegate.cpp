/*
 * Ties process-wide events to the controller and its model once didFinishLaunching() has put an
 * event filter on the application. Key presses, window events and activation arrive through that
 * filter and two application signals; window changes are answered a turn of the event loop later
 * by refreshWindowState(), which sets whether the last closing window quits and how the Trash is
 * watched. The controller may be absent at any time, so the methods that use it test for it first.
 * Notification answers go to the model, and some also bring up the main window through the
 * callback stored at launch.
 */
#include "entry/AppDelegate.h"

#include "model/AppController.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "model/StorageAlerts.h"
#include "model/StorageToolsModel.h"
#include "services/UserDefaults.h"
#include "system/AppLog.h"
#include "window/MenuBarPolicy.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace korvane::app {

namespace {

// The application-wide filter also sees events for objects that are not widgets; the cast gives
// null for those, so they count as no main window. A child widget is ruled out by isWindow() even
// if its object name would match.
bool isMainWindow(const QObject* object)
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && widget->isWindow() &&
           MenuBarPolicy::isMainWindowIdentifier(widget->objectName().toStdString());
}

} // namespace

AppDelegate::AppDelegate(std::shared_ptr<UserDefaults> defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(std::move(defaults))
{
}

AppDelegate::~AppDelegate()
{
    // The filter was installed only if launching got that far, and the application object may
    // already be gone when the delegate is destroyed.
    if (m_launched && qApp) {
        qApp->removeEventFilter(this);
    }
}

bool AppDelegate::menuBarIconSetting(const UserDefaults& defaults)
{
    const auto value = defaults.value("KorvaneMenuBarIcon");
    // A missing value and one of another type are treated alike: a stored text "false" still gives
    // true, and only a Boolean false turns the icon off.
    return value && value->is_boolean() ? value->get<bool>() : true;
}

bool AppDelegate::isMakeTextBiggerAlias(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad bit is masked out before the comparison, so Ctrl with the keypad flag matches,
    // while Ctrl+Shift leaves Shift standing and does not.
    return key == Qt::Key_Equal && (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

void AppDelegate::attach(AppController* controller)
{
    m_controller = controller;
    // A result that came in before there was a controller is shown now; if the controller has no
    // model yet, it stays pending for the next call.
    openPendingSearchResult();
}

bool AppDelegate::isLoginItemLaunch() const
{
    return m_defaults->boolValue(loginItemArgumentKey);
}

void AppDelegate::didFinishLaunching(std::function<void()> showMainWindow,
                                     std::function<void()> closeMainWindows)
{
    m_showMainWindow = std::move(showMainWindow);
    const bool loginItem = isLoginItemLaunch();
    const bool iconSetting = menuBarIconSetting(*m_defaults);

    // The key alias, the window watchers and the activation, for the whole
    // application.
    qApp->installEventFilter(this);
    m_launched = true;
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive) {
                    applicationBecameActive();
                }
            });
    // The work waits for the event loop, so the windows are looked at after the focus change has
    // run its course.
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            [this] { QTimer::singleShot(0, this, [this] { refreshWindowState(); }); });

    // A login-item start with the icon on runs from the tray alone (when
    // there is a tray to run from), once launching has finished and the
    // desktop has said whether it has a tray.
    if (loginItem && iconSetting) {
        // The timer is dropped with the delegate, but the callback given to whenTrayKnown() is not
        // bound to it and may run later, hence the weak pointer tested inside.
        QPointer<AppDelegate> self(this);
        QTimer::singleShot(0, this, [self, closeMainWindows = std::move(closeMainWindows)] {
            MenuBarPolicy::whenTrayKnown([self, closeMainWindows] {
                if (self && closeMainWindows && MenuBarPolicy::trayAvailable())
                    closeMainWindows();
            });
        });
    }
    refreshWindowState();
}

bool AppDelegate::shouldTerminateAfterLastWindowClosed() const
{
    // The program outlives its last window only while the tray icon is there
    // to bring it back; without a tray there is no icon to come back through.
    const bool icon =
        m_controller ? m_controller->showsMenuBarIcon() : menuBarIconSetting(*m_defaults);
    // With the icon on and a tray present this gives false; with the icon off, or with no tray,
    // true. The icon's state comes from the controller once attached, before that from the stored
    // setting.
    return !(icon && MenuBarPolicy::trayAvailable());
}

void AppDelegate::refreshWindowState()
{
    // Qt consults this flag when the last window closes, so it has to be current before then,
    // which is why every window change leads back here.
    QApplication::setQuitOnLastWindowClosed(shouldTerminateAfterLastWindowClosed());
    // The Trash is watched closely only while a main window shows it: on
    // the screen, not minimised.
    if (AppModel* model = m_controller ? m_controller->model() : nullptr) {
        model->updateTrashWatch(MenuBarPolicy::isMainWindowVisible());
    }
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // Without a controller the key goes on to its receiver. With one, returning true ends its
    // delivery, so one press enlarges the text by one step.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (m_controller && isMakeTextBiggerAlias(key->key(), key->modifiers())) {
            // Consumed also at the largest size, where nothing changes.
            m_controller->increaseTextSize();
            return true;
        }
    } else if (event->type() == QEvent::Close && isMainWindow(watched)) {
        // The filter runs before the window handles its own close event, when it would still count
        // as visible; the zero timer puts the work after that.
        QTimer::singleShot(0, this, [this] {
            mainWindowClosing();
            refreshWindowState();
        });
    } else if ((event->type() == QEvent::WindowStateChange || event->type() == QEvent::Show ||
                event->type() == QEvent::Hide) &&
               isMainWindow(watched)) {
        QTimer::singleShot(0, this, [this] { refreshWindowState(); });
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::mainWindowClosing()
{
    // No paused Explore scan outlives its window.
    AppModel* model = m_controller ? m_controller->model() : nullptr;
    if (!model) {
        return;
    }
    StorageToolsModel& tools = model->storageTools();
    // Only a paused scan is stopped; one that is still running goes on without the window.
    if (tools.activeScan() && tools.activeScan()->isPaused) {
        tools.stopScan();
    }
}

void AppDelegate::applicationBecameActive()
{
    if (!m_controller) {
        return;
    }
    // Permissions granted in the system's settings meanwhile show at once.
    if (AppModel* model = m_controller->model()) {
        // The task holds the model weakly and tests it when the body runs, so it does not keep a
        // model alive.
        ModelTask::start([model = QPointer<AppModel>(model)](std::stop_token) -> QCoro::Task<> {
            if (model) {
                co_await model->refreshPermissions();
            }
        });
    }
    // While the legal texts still await acceptance, becoming active is not noted as a use.
    if (!m_controller->needsLegalAcceptance()) {
        m_controller->noteUseAndOpening();
    }
}

void AppDelegate::continueSearchResult(const std::string& applicationID)
{
    // One result is kept at a time: a second one arriving before a model exists replaces the
    // first.
    m_pendingSearchResult = applicationID;
    openPendingSearchResult();
    showMainWindow();
}

void AppDelegate::openPendingSearchResult()
{
    AppModel* model = m_controller ? m_controller->model() : nullptr;
    if (!model || !m_pendingSearchResult) {
        return;
    }
    // The slot is emptied before the model is called, so a call coming back in here finds nothing
    // and the result is shown once.
    std::optional<std::string> identifier = std::exchange(m_pendingSearchResult, std::nullopt);
    model->showApplication(std::move(identifier));
}

bool AppDelegate::hasModel() const
{
    return m_controller && m_controller->model();
}

bool AppDelegate::hasAvailableUpdate() const
{
    return m_controller && m_controller->updates().reminder().availableVersion.has_value();
}

void AppDelegate::showUpdate()
{
    if (m_controller) {
        m_controller->updates().showUpdate();
    }
}

void AppDelegate::showMainWindow()
{
    // The callback is empty until didFinishLaunching() has stored it; before that, a request to
    // show the window does nothing.
    if (m_showMainWindow) {
        m_showMainWindow();
    }
}

void AppDelegate::activateApplication()
{
    showMainWindow();
}

void AppDelegate::turnOffFreeSpaceDropWarnings()
{
    if (AppModel* model = m_controller ? m_controller->model() : nullptr) {
        model->setWarnsAboutFreeSpaceDrops(false);
    }
}

void AppDelegate::showActivityHistory()
{
    if (AppModel* model = m_controller ? m_controller->model() : nullptr) {
        model->showActivity(ActivityTab::history);
    }
    // Outside the test on purpose of order: the history is chosen first, and the window comes up
    // even when there is no model.
    showMainWindow();
}

void AppDelegate::handleStorageAlertAction(const Uuid& budgetID, int action)
{
    AppModel* model = m_controller ? m_controller->model() : nullptr;
    // The number is checked before the cast to the enumeration: 0, 1 and 2 pass, while -1 or 3
    // ends here with nothing done.
    if (model == nullptr || action < 0 || action > 2) {
        return;
    }
    // Snooze, Turn Off and Change Limit, in the order of the alert's buttons.
    const auto chosen = static_cast<BudgetNotificationAction>(action);
    QPointer<AppModel> weak(model);
    ModelTask::start([weak, budgetID, chosen](std::stop_token) -> QCoro::Task<> {
        if (weak) {
            co_await weak->handleStorageAlertAction(budgetID, chosen);
        }
    });
    // The window is raised without waiting for the task above to finish; the other two answers
    // leave the windows as they are.
    if (chosen == BudgetNotificationAction::changeLimit) {
        showMainWindow();
    }
}

void AppDelegate::openAlertSettings()
{
    if (AppModel* model = m_controller ? m_controller->model() : nullptr) {
        model->openAlertSettings();
    }
}

} // namespace korvane::app
