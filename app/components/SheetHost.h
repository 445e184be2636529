#pragma once

// The one dialog every sheet is shown in: a dialog over the page that
// presents it (not over the window's sidebar), holding the sheet's content.
// While it shows, the window under it takes no input but for its menu bar,
// whose menus open beside the sheet (the commands that need a free window
// follow the model's modal state). It stays over that page as the sheet, the
// page or the window changes size or place.
//
// Escape and the window's close button never simply close a sheet: they go
// to the sheet's own cancel. Content that has stages implements
// CancellableSheet and decides (a running stage that can be stopped asks for
// the stop and stays; one that cannot be stopped ignores them; a review or a
// done stage dismisses). Content without stages is dismissed, as its own
// Cancel or Close would.
//
// A sheet has the keyboard while it is open: it asks the desktop to make it
// the active window as it opens (a desktop without a window manager gives
// focus to no window on its own), and its focus starts at its default button,
// else at its first control, set as it shows. Until the desktop has made it
// active (and whenever the desktop gives the window under it the keyboard),
// the keys that window gets go to the sheet's focus, and none of that
// window's own shortcuts acts: only the carried actions and the commands of
// its menu bar keep their keys. Should the desktop give the keyboard to the
// window under the sheet while the sheet is open (a click on that window, a
// window manager that keeps the focus where it was), the sheet takes it back,
// so keys never go to a window they cannot reach. When the sheet closes with
// the keyboard, the control that had the focus in the presenter's window when
// the sheet opened (the control that opened it) gets it back, and that window
// is made active again.
//
// A sheet closes with the page that presented it: when the presenter goes,
// the sheet goes at once, without calling back into the presenter. What a
// dismissal writes to the model goes in `ended`, which runs once however the
// sheet ends (its own buttons, Escape, the presenter going) and must reach
// the model only, never the presenter.
//
// A sheet never stands in the way of the program quitting: a quit
// (QApplication::quit from the Quit command, the session ending) dismisses
// every open sheet, whatever its stage, before the windows close, so what a
// dismissal writes reaches the model. Work a running stage shows goes on
// until the model goes, which stops it after the item under way. The keys of
// the carried actions (the program's Quit) work from every sheet, whatever
// blocks the window under it.
//
// Main thread only.

#include <QDialog>
#include <QPointer>
#include <functional>

class QAction;

namespace korvane::app {

class SheetEvents;

class CancellableSheet {
public:
    virtual ~CancellableSheet() = default;
    // Escape or the window's close button: do what the sheet's own Cancel
    // does in the stage shown (dismissing the sheet where that closes it),
    // or nothing where the stage cannot be cancelled.
    virtual void cancelSheet() = 0;
};

class SheetHost : public QDialog {
public:
    using ContentMaker = std::function<QWidget*(std::function<void()> dismiss)>;

    // Presents a sheet over `presenter`'s window: `makeContent` builds the
    // content, given the function that dismisses the sheet (its own Done,
    // Cancel and Close buttons call it; harmless once the sheet has gone).
    // The sheet is deleted once it has closed. `name` is the dialog's
    // object name.
    static SheetHost* present(QWidget& presenter, const ContentMaker& makeContent,
                              std::function<void()> ended = {},
                              const QString& name = QStringLiteral("sheet"));

    ~SheetHost() override;

    QWidget* content() const { return m_content; }
    // Closes the sheet as its own buttons do; nothing is cancelled.
    void dismiss();

    // Where every sheet's beginning and end is told (the controller's sheet
    // events, which the model's modal state follows); none: nowhere.
    static void reportTo(SheetEvents* events);
    // How many sheets are open now, in every window.
    static int openCount();
    // Actions every sheet opened from now on carries, so that their keys work
    // whatever sheet has the keyboard; an action deleted meanwhile is left
    // out. None by default.
    static void carryActions(const QList<QAction*>& actions);
    // The one rule by which a window that closes with the keyboard (a sheet,
    // Settings or the Legal window closed with their keys) hands it back:
    // once the close has been handled, `window`, when it is still shown, is
    // made active with the focus at `control` (when that is a shown, enabled
    // control of it; else where the window last had it). A desktop without
    // a window manager gives the keyboard to no window on its own.
    static void giveKeyboardTo(QWidget* window, QWidget* control = nullptr);

    // Escape (QDialog's reject): the content's cancel, or a dismissal.
    void reject() override;
    void done(int result) override;

    // Where a sheet of `size` goes over the page at `page` in the window at
    // `window` (all in screen coordinates): centred over the page; a sheet
    // wider than the page keeps its right edge on the page's and covers as
    // little else as it can; then moved wholly into the window where it
    // fits (its top-left corner inside where it does not).
    static QPoint placement(const QRect& page, const QSize& size, const QRect& window);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The presenter or its window moved or changed size: the sheet follows.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SheetHost(QWidget& presenter, std::function<void()> ended, const QString& name);
    // Escape or the close button: the content's cancel, or a dismissal.
    void cancelFromWindow();
    void end();
    // Moves the sheet over its presenter.
    void place();
    // Focus at the default button, else at the first control.
    void takeFocus();
    // The sheet, or a dialog it opened over itself, asks for the keyboard.
    void takeKeyboardBack();
    // The control that opened the sheet gets the focus, in an active window.
    void giveKeyboardBack();

public:
    // A menu of the window under the sheet closed: the sheet takes the
    // keyboard back if the window has it.
    void takeKeyboardBackFromWindow();

private:
    QPointer<QWidget> m_presenter;
    QPointer<QWidget> m_window; // the presenter's window
    QPointer<QWidget> m_opener; // what had the focus there as the sheet opened
    QPointer<QWidget> m_content;
    std::function<void()> m_ended;
    bool m_dismissing = false;
    bool m_hasEnded = false;
    bool m_counted = false;
};

} // namespace korvane::app
