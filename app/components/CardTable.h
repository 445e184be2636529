#pragma once

#include <QFrame>

class QAbstractItemView;

namespace korvane::app {

// A table on a card: the table without its own frame or background, padded
// 2 px top and bottom, on a rounded surface (radius 12) with the card's
// border, stronger with increased contrast. The table becomes a child.
class CardTable : public QFrame {
public:
    CardTable(QAbstractItemView* table, bool alternatesRowBackgrounds, QWidget* parent = nullptr);
    QAbstractItemView* table() const { return m_table; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QAbstractItemView* m_table;
};

} // namespace korvane::app
