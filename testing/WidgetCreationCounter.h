#pragma once

// Counts the widgets made anywhere in the application while the counter
// lives (or only those made inside one widget): every QEvent::ChildAdded whose
// child is a widget. A widget made with a parent and a widget moved into a
// layout both send one, so a page that builds its widgets once and updates
// them in place adds nothing to the count after its first draw. Header-only,
// for the Qt test executables; main thread.

#include <QCoreApplication>
#include <QChildEvent>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace korvane::testing {

class WidgetCreationCounter : public QObject {
public:
    WidgetCreationCounter() { QCoreApplication::instance()->installEventFilter(this); }
    // Counts only the widgets added to `within` or to a widget inside it.
    explicit WidgetCreationCounter(const QWidget* within)
        : m_within(within)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~WidgetCreationCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    WidgetCreationCounter(const WidgetCreationCounter&) = delete;
    WidgetCreationCounter& operator=(const WidgetCreationCounter&) = delete;

    int count() const { return m_count; }
    void reset() { m_count = 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded &&
            static_cast<QChildEvent*>(event)->child()->isWidgetType() && isWithin(watched))
            ++m_count;
        return false;
    }

private:
    bool isWithin(const QObject* parent) const
    {
        if (!m_within)
            return true;
        for (const QObject* at = parent; at; at = at->parent())
            if (at == m_within)
                return true;
        return false;
    }

    QPointer<const QWidget> m_within;
    int m_count = 0;
};

} // namespace korvane::testing
