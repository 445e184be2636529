#pragma once

// The one dialog every sheet is shown in: a window-modal dialog over the
// window of the page that presents it, holding the sheet's content.
//
// Escape and the window's close button never simply close a sheet: they go
// to the sheet's own cancel. Content that has stages implements
// CancellableSheet and decides (a running stage that can be stopped asks for
// the stop and stays; one that cannot be stopped ignores them; a review or a
// done stage dismisses). Content without stages is dismissed, as its own
// Cancel or Close would.
//
// A sheet closes with the page that presented it: when the presenter goes,
// the sheet goes at once, without calling back into the presenter. What a
// dismissal writes to the model goes in `ended`, which runs once however the
// sheet ends (its own buttons, Escape, the presenter going) and must reach
// the model only, never the presenter.
//
// Main thread only.

#include <QDialog>
#include <QPointer>
#include <functional>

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

    // Escape (QDialog's reject): the content's cancel, or a dismissal.
    void reject() override;
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    SheetHost(QWidget& presenter, std::function<void()> ended, const QString& name);
    // Escape or the close button: the content's cancel, or a dismissal.
    void cancelFromWindow();
    void end();

    QPointer<QWidget> m_content;
    std::function<void()> m_ended;
    bool m_dismissing = false;
    bool m_hasEnded = false;
    bool m_counted = false;
};

} // namespace korvane::app
