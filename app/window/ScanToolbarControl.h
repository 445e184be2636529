#pragma once

// The toolbar's scan control: "Stop Scan" while a scan the user started
// runs; otherwise "Scan Now" with a menu for the slower full scan once
// anything was measured; otherwise nothing. Only dispatches: the scanning
// belongs to the model.

#include "vocabulary/ScanKind.h"
#include "window/ScanToolbarChoice.h"

#include <QWidget>
#include <functional>

class QMenu;
class QPushButton;
class QToolButton;

namespace korvane::app {

class ScanToolbarControl : public QWidget {
public:
    explicit ScanToolbarControl(QWidget* parent = nullptr);

    void setChoice(ScanToolbarChoice choice);
    ScanToolbarChoice choice() const { return m_choice; }

    std::function<void(ScanKind)> onScan;
    std::function<void()> onStop;

    QMenu* scanMenu() const { return m_menu; }

private:
    void scan(ScanKind kind);

    ScanToolbarChoice m_choice = ScanToolbarChoice::nothing;
    QPushButton* m_stop;
    QPushButton* m_scan;
    QToolButton* m_more;
    QMenu* m_menu;
};

} // namespace korvane::app
