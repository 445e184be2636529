#pragma once

#include <QWidget>

namespace korvane::app {

class SelectionBar;

// A scrolling page with a bar pinned at its top edge: the bar sits on the
// window's bar material across the full width, a divider under it, and the
// page's content scrolls below. The content and the bar become children.
class PinnedBar : public QWidget {
public:
    // The selection bar keeps its own padding (24 × 8) and 1040-px column.
    static PinnedBar* selectionBar(QWidget* content, SelectionBar* bar, QWidget* parent = nullptr);
    // Any bar (a tab picker), padded 24 left and right and 12 top and bottom.
    static PinnedBar* topBar(QWidget* content, QWidget* bar, QWidget* parent = nullptr);

    QWidget* bar() const { return m_bar; }
    QWidget* content() const { return m_content; }

private:
    PinnedBar(QWidget* content, QWidget* bar, QMargins padding, QWidget* parent);

    QWidget* m_bar;
    QWidget* m_content;
};

} // namespace korvane::app
