#pragma once

// The window layer's report of sheets (modal dialogs attached to a window)
// beginning and ending, which the model follows to know whether something
// modal is on screen. The window layer owns one, emits the signals, and
// answers whether any window of the application still shows a sheet.

#include <QObject>
#include <functional>

namespace korvane::app {

class SheetEvents : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether any window still has a sheet attached; asked one event-loop
    // turn after a sheet ended, so the ending sheet is detached by then.
    std::function<bool()> anyWindowShowsSheet;

signals:
    void sheetWillBegin();
    void sheetDidEnd();
};

} // namespace korvane::app
