#pragma once

// Counts the widgets made anywhere in the application while the counter
// lives: every QEvent::ChildAdded whose child is a widget. A widget made with
// a parent and a widget moved into a layout both send one, so a page that
// builds its widgets once and updates them in place adds nothing to the count
// after its first draw. Header-only, for the Qt test executables; main thread.

#include <QCoreApplication>
#include <QChildEvent>
#include <QEvent>
#include <QObject>

namespace korvane::testing {

class WidgetCreationCounter : public QObject {
public:
    WidgetCreationCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~WidgetCreationCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    WidgetCreationCounter(const WidgetCreationCounter&) = delete;
    WidgetCreationCounter& operator=(const WidgetCreationCounter&) = delete;

    int count() const { return m_count; }
    void reset() { m_count = 0; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(event)->child()->isWidgetType())
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};

} // namespace korvane::testing
