#pragma once

#include <QAbstractButton>

namespace korvane::app {

// A button whose label is a whole row (an opportunity, a finding): the row's
// whole rectangle is clickable, tinted while the pointer is over it and more
// while pressed. The row's own widgets do not take the clicks.
class RowButton : public QAbstractButton {
public:
    explicit RowButton(QWidget* row, QWidget* parent = nullptr);

    bool isHovering() const { return m_hovering; }
    double tintOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    bool m_hovering = false;
};

} // namespace korvane::app
