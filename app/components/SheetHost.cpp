#include "components/SheetHost.h"

#include "model/SheetEvents.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QMainWindow>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <utility>
#include <vector>

namespace korvane::app {

namespace {

QPointer<SheetEvents>& reported()
{
    static QPointer<SheetEvents> events;
    return events;
}

int& openSheets()
{
    static int count = 0;
    return count;
}

std::vector<QPointer<QAction>>& carried()
{
    static std::vector<QPointer<QAction>> actions;
    return actions;
}

// Sees the program's quit before the application closes its windows: every
// open sheet is dismissed first. The application closes them through their
// platform windows, which a sheet cannot tell from the window's close button
// (a running stage would refuse, and the quit would be lost).
class QuitWatch final : public QObject {
public:
    using QObject::QObject;

    static void install()
    {
        static QPointer<QuitWatch> watch;
        if (watch || !QCoreApplication::instance())
            return;
        watch = new QuitWatch(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(watch);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Quit || watched != QCoreApplication::instance())
            return false;
        std::vector<QPointer<SheetHost>> open;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* sheet = dynamic_cast<SheetHost*>(top); sheet && sheet->isVisible())
                open.emplace_back(sheet);
        for (const QPointer<SheetHost>& sheet : open)
            if (sheet)
                sheet->dismiss();
        return false;
    }
};

bool isCarried(const QAction* action)
{
    return std::ranges::any_of(carried(), [action](const QPointer<QAction>& kept) {
        return kept.data() == action;
    });
}

// The window whose own shortcut `owner` (the QAction, QShortcut or widget a
// shortcut triggers) is; none for the carried actions and the commands of a
// menu bar (a menu bar's commands follow the model's modal state, and work
// beside a sheet as a click on them does).
QWidget* shortcutWindow(QObject* owner, int depth = 0)
{
    if (depth > 8)
        return nullptr;
    if (auto* action = qobject_cast<QAction*>(owner)) {
        if (isCarried(action))
            return nullptr;
        for (QObject* associated : action->associatedObjects()) {
            if (qobject_cast<QMenuBar*>(associated))
                continue;
            if (auto* menu = qobject_cast<QMenu*>(associated)) {
                if (QWidget* window = shortcutWindow(menu->menuAction(), depth + 1))
                    return window;
                continue;
            }
            if (auto* widget = qobject_cast<QWidget*>(associated))
                return widget->window();
        }
        return nullptr;
    }
    if (auto* shortcut = qobject_cast<QShortcut*>(owner)) {
        auto* parent = qobject_cast<QWidget*>(shortcut->parent());
        return parent ? parent->window() : nullptr;
    }
    if (auto* widget = qobject_cast<QWidget*>(owner))
        return widget->window();
    return nullptr;
}

// What a window-modal dialog would do for a sheet, but for the window's menu
// bar: the window under a sheet takes no input (clicks, wheel, keys and its
// own shortcuts), while its menu bar still opens its menus, as the design's
// menu bar works beside a sheet. A menu that closes hands the keyboard back to
// the sheet.
//
// The keys the window under a sheet is given go to the sheet, as they would
// had it the keyboard: the desktop may make a sheet active a moment after it
// shows, or give the keyboard to the window under it, and a key pressed then
// (Escape right after the command that opened the sheet) is the sheet's. Qt
// matches a key with the shortcuts of the active window before the window
// sees it: a match with one of the covered window's own shortcuts (a page's
// Ctrl+Return, a button's key) is refused, and its key goes to the sheet too.
// Only the carried actions (Quit) and the menu bar's commands keep their keys.
class SheetShield final : public QObject {
public:
    // Made with the application, on the first sheet.
    static SheetShield& shared()
    {
        if (!instance()) {
            instance() = new SheetShield(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(instance());
        }
        return *instance();
    }
    // None once the application has gone.
    static SheetShield* existing() { return instance(); }

    void cover(QWidget* window, SheetHost* sheet) { m_sheets.emplace_back(window, sheet); }
    void uncover(SheetHost* sheet)
    {
        std::erase_if(m_sheets, [sheet](const auto& entry) {
            return !entry.second || entry.second == sheet;
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_sheets.empty())
            return false;
        switch (event->type()) {
        case QEvent::Hide:
            if (auto* menu = qobject_cast<QMenu*>(watched); menu && menu->isWindow())
                for (const auto& [window, sheet] : m_sheets)
                    if (sheet)
                        sheet->takeKeyboardBackFromWindow();
            return false;
        case QEvent::ShortcutOverride:
            return overridden(watched, static_cast<QKeyEvent*>(event));
        case QEvent::Shortcut:
            return refusedShortcut(watched);
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (!event->spontaneous())
                return false;
            if (SheetHost* sheet = sheetOver(coveredWindowOf(watched))) {
                forward(*sheet, *static_cast<QKeyEvent*>(event));
                return true;
            }
            return false;
        default:
            break;
        }
        if (!blocks(event->type()))
            return false;
        // As a window-modal dialog does, the window's input is refused where
        // the desktop delivers it, to the window itself: what the program
        // sends a widget directly goes on.
        auto* handle = qobject_cast<QWindow*>(watched);
        QWidget* window = handle ? coveredWindowOf(handle) : nullptr;
        if (!window)
            return false;
        if (auto* mouse = dynamic_cast<QMouseEvent*>(event)) {
            auto* main = qobject_cast<QMainWindow*>(window);
            QWidget* bar = main ? main->menuWidget() : nullptr;
            if (bar && bar->isVisible() && bar->geometry().contains(mouse->position().toPoint()))
                return false;
        }
        return true;
    }

private:
    using QObject::QObject;

    // A key as the shortcut map is about to match it.
    struct Key {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool autoRepeat = false;
        quint16 count = 1;
    };

    static QPointer<SheetShield>& instance()
    {
        static QPointer<SheetShield> shield;
        return shield;
    }

    static bool blocks(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }

    // The window under a shown sheet that `target` (a window's platform
    // window, or a widget of it) belongs to; none when it is not covered.
    QWidget* coveredWindowOf(QObject* target) const
    {
        QWidget* window = nullptr;
        if (auto* handle = qobject_cast<QWindow*>(target)) {
            for (const auto& [covered, sheet] : m_sheets)
                if (covered && covered->windowHandle() == handle)
                    window = covered;
        } else if (auto* widget = qobject_cast<QWidget*>(target)) {
            window = widget->window();
        }
        return sheetOver(window) ? window : nullptr;
    }

    // The shown sheet over `window`; none when no sheet covers it.
    SheetHost* sheetOver(QWidget* window) const
    {
        if (!window)
            return nullptr;
        for (const auto& [covered, sheet] : m_sheets)
            if (covered == window && sheet && sheet->isVisible())
                return sheet;
        return nullptr;
    }

    // The key the shortcut map is about to match: remembered while it came
    // through a covered window, so that a refused shortcut's key goes to the
    // sheet. A key forwarded to a sheet is matched with no shortcut at all:
    // the window that is active (the covered one) would take it.
    bool overridden(QObject* watched, QKeyEvent* key)
    {
        if (m_forwarding) {
            key->accept();
            return true;
        }
        if (QWidget* window = coveredWindowOf(watched)) {
            m_pendingFrom = window;
            m_pending = Key{key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                            static_cast<quint16>(key->count())};
        } else if (qobject_cast<QWindow*>(watched) || watched->isWidgetType()) {
            m_pendingFrom = nullptr;
        }
        return false;
    }

    bool refusedShortcut(QObject* owner)
    {
        QWidget* window = shortcutWindow(owner);
        SheetHost* sheet = sheetOver(window);
        if (!sheet)
            return false;
        if (m_pendingFrom == window) {
            m_pendingFrom = nullptr;
            QKeyEvent press(QEvent::KeyPress, m_pending.key, m_pending.modifiers, m_pending.text,
                            m_pending.autoRepeat, m_pending.count);
            forward(*sheet, press);
        }
        return true;
    }

    // Sends `key` to the focus of `sheet`, or of the sheet over it.
    void forward(SheetHost& sheet, const QKeyEvent& key)
    {
        SheetHost* top = &sheet;
        for (int depth = 0; depth < 8; ++depth) {
            SheetHost* over = sheetOver(top);
            if (!over)
                break;
            top = over;
        }
        QWidget* target = top->focusWidget() ? top->focusWidget() : top;
        QKeyEvent copy(key.type(), key.key(), key.modifiers(), key.text(), key.isAutoRepeat(),
                       static_cast<quint16>(key.count()));
        const bool wasForwarding = std::exchange(m_forwarding, true);
        QCoreApplication::sendEvent(target, &copy);
        m_forwarding = wasForwarding;
    }

    // The window under each sheet.
    std::vector<std::pair<QPointer<QWidget>, QPointer<SheetHost>>> m_sheets;
    QPointer<QWidget> m_pendingFrom; // the covered window the pending key came through
    Key m_pending;
    bool m_forwarding = false;
};

} // namespace

void SheetHost::reportTo(SheetEvents* events)
{
    reported() = events;
}

int SheetHost::openCount()
{
    return openSheets();
}

void SheetHost::carryActions(const QList<QAction*>& actions)
{
    carried().assign(actions.begin(), actions.end());
}

SheetHost::SheetHost(QWidget& presenter, std::function<void()> ended, const QString& name)
    : QDialog(presenter.window())
    , m_presenter(&presenter)
    , m_window(presenter.window())
    , m_ended(std::move(ended))
{
    setObjectName(name);
    // Not window-modal: that would block the window's menu bar too. The
    // shield blocks the rest of the window while the sheet shows.
    setAttribute(Qt::WA_DeleteOnClose);
    setPalette(presenter.window()->palette());
    // The presenter's destructor has run by now: the sheet goes without
    // anything of it being reached again (no finished handler, no content
    // callback into it). Its handlers of the model's signals are still
    // connected until its QObject part ends, so what the end writes to the
    // model waits for the next turn of the loop.
    connect(&presenter, &QObject::destroyed, this, [this] {
        m_dismissing = true;
        const bool hadKeyboard = isActiveWindow();
        hide();
        if (hadKeyboard)
            giveKeyboardBack();
        if (auto ended = std::exchange(m_ended, nullptr))
            QTimer::singleShot(0, QCoreApplication::instance(), std::move(ended));
        end();
        delete this;
    });
}

SheetHost::~SheetHost()
{
    end();
}

SheetHost* SheetHost::present(QWidget& presenter, const ContentMaker& makeContent,
                              std::function<void()> ended, const QString& name)
{
    // What has the focus in the presenter's window now is what opened the
    // sheet (the button clicked or pressed, or where the focus was when a
    // menu command or the model asked for it).
    QWidget* opener = QApplication::focusWidget();
    if (!opener || opener->window() != presenter.window())
        opener = presenter.window()->focusWidget();
    QuitWatch::install();
    auto* host = new SheetHost(presenter, std::move(ended), name);
    host->m_opener = opener;
    for (const QPointer<QAction>& action : carried())
        if (action)
            host->addAction(action);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<SheetHost> guard(host);
    host->m_content = makeContent([guard] {
        if (guard)
            guard->dismiss();
    });
    if (host->m_content)
        layout->addWidget(host->m_content);
    // The content's default button, made before the dialog held it, becomes
    // the dialog's own: Return presses it, and no other button is made the
    // default as the dialog opens.
    for (QPushButton* button : host->findChildren<QPushButton*>()) {
        if (button->isDefault() && button->isVisibleTo(host)) {
            button->setDefault(false);
            button->setDefault(true);
            break;
        }
    }
    host->adjustSize(); // as large as its content asks
    // Placed here, the dialog is not centred over the whole window by Qt.
    host->place();
    presenter.installEventFilter(host);
    if (presenter.window() != &presenter)
        presenter.window()->installEventFilter(host);
    host->m_counted = true;
    ++openSheets();
    if (reported())
        emit reported()->sheetWillBegin();
    SheetShield::shared().cover(host->m_window, host);
    host->show();
    host->takeFocus();
    host->activateWindow();
    return host;
}

QPoint SheetHost::placement(const QRect& page, const QSize& size, const QRect& window)
{
    QPoint at(page.center().x() - size.width() / 2, page.center().y() - size.height() / 2);
    if (size.width() > page.width())
        at.setX(page.right() + 1 - size.width());
    at.setX(std::clamp(at.x(), window.left(),
                       std::max(window.left(), window.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), window.top(),
                       std::max(window.top(), window.bottom() + 1 - size.height())));
    return at;
}

void SheetHost::place()
{
    if (!m_presenter || !m_presenter->window())
        return;
    QWidget* window = m_presenter->window();
    const QRect page(m_presenter->mapToGlobal(QPoint(0, 0)), m_presenter->size());
    const QRect frame(window->mapToGlobal(QPoint(0, 0)), window->size());
    move(placement(page, frameGeometry().size(), frame));
}

void SheetHost::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    place();
}

bool SheetHost::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        place();
    if (event->type() == QEvent::WindowActivate && watched == m_window)
        takeKeyboardBack();
    return QDialog::eventFilter(watched, event);
}

void SheetHost::takeFocus()
{
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button->isDefault() && button->isVisible() && button->isEnabled()) {
            button->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
    if (QWidget* focused = focusWidget(); focused && focused != this)
        return; // the content chose where its keyboard starts
    for (QWidget* next = nextInFocusChain(); next && next != this;
         next = next->nextInFocusChain()) {
        if (isAncestorOf(next) && next->isVisible() && next->isEnabled() &&
            (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
}

void SheetHost::takeKeyboardBack()
{
    // Once the window's activation is over, and unless a menu of the window
    // is open (its menu bar works beside the sheet): the topmost modal
    // dialog the sheet opened over itself (a file dialog), else the sheet,
    // takes the keyboard.
    QTimer::singleShot(0, this, [this] {
        if (m_dismissing || !isVisible() || QApplication::activeWindow() != m_window ||
            QApplication::activePopupWidget())
            return;
        QWidget* top = QApplication::activeModalWidget();
        if (!top) {
            activateWindow();
            return;
        }
        for (QWidget* over = top; over; over = over->parentWidget()) {
            if (over == this) {
                top->activateWindow();
                return;
            }
        }
    });
}

void SheetHost::takeKeyboardBackFromWindow()
{
    takeKeyboardBack();
}

void SheetHost::giveKeyboardBack()
{
    giveKeyboardTo(m_window, m_opener);
}

void SheetHost::giveKeyboardTo(QWidget* window, QWidget* control)
{
    if (!window)
        return;
    // Once the close has been handled: a window taken apart meanwhile (the
    // program closing) is left alone, and a sheet that replaced the closed
    // one takes the keyboard back from the window as it becomes active.
    QTimer::singleShot(0, window,
                       [window = QPointer<QWidget>(window), control = QPointer<QWidget>(control)] {
                           if (!window || !window->isVisible())
                               return;
                           if (control && control->window() == window && control->isVisible() &&
                               control->isEnabled())
                               control->setFocus(Qt::OtherFocusReason);
                           window->activateWindow();
                       });
}

void SheetHost::dismiss()
{
    if (m_dismissing)
        return;
    m_dismissing = true;
    if (isVisible()) {
        close();
    } else {
        end();
        deleteLater();
    }
}

void SheetHost::cancelFromWindow()
{
    if (auto* cancellable = dynamic_cast<CancellableSheet*>(m_content.data()))
        cancellable->cancelSheet();
    else
        dismiss();
}

void SheetHost::reject()
{
    // Escape (and QDialog's own close handling, once dismissing).
    if (m_dismissing)
        QDialog::reject();
    else
        cancelFromWindow();
}

void SheetHost::closeEvent(QCloseEvent* event)
{
    // The window's close button asks as Escape does; a close the program
    // makes (the application closing its windows) is a dismissal.
    if (!m_dismissing && event->spontaneous()) {
        event->ignore();
        cancelFromWindow();
        return;
    }
    m_dismissing = true;
    QDialog::closeEvent(event);
}

void SheetHost::done(int result)
{
    // The keyboard goes back only from a sheet that has it: not when another
    // window of the program (Settings, the Legal window) is being used.
    QWidget* active = QApplication::activeWindow();
    const bool hadKeyboard = isVisible() && (!active || active == this || active == m_window);
    QDialog::done(result);
    if (hadKeyboard)
        giveKeyboardBack();
    end();
}

void SheetHost::end()
{
    if (m_hasEnded)
        return;
    m_hasEnded = true;
    if (SheetShield* shield = SheetShield::existing())
        shield->uncover(this);
    if (m_counted) {
        --openSheets();
        if (reported())
            emit reported()->sheetDidEnd();
    }
    if (m_ended) {
        const auto ended = std::move(m_ended);
        m_ended = nullptr;
        ended();
    }
}

} // namespace korvane::app
