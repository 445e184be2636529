#pragma once

// One line of plain text whose changed characters roll into place when the
// text changes (see RollingDigits.h), or change at once when motion is
// reduced or the label is not on screen. Assistive technology hears only the
// final text. Too long a line is cut with an ellipsis once it has settled.

#include "components/RollingDigits.h"

#include <QWidget>
#include <string>
#include <vector>

class QVariantAnimation;

namespace korvane::app {

class RollingDigitsLabel : public QWidget {
public:
    explicit RollingDigitsLabel(QWidget* parent = nullptr);

    // Rolls from the text set last (even when an earlier roll is still
    // running) to `text`; nothing happens when it is the same text.
    void setText(const std::string& text);
    const std::string& text() const { return m_text; }

    // How far the current roll has come, 0 to 1; 1 when the line is still.
    double rollProgress() const { return m_progress; }
    bool isRolling() const { return m_progress < 1; }
    // Shows the roll at `progress` (the animation drives this; pictures of a
    // roll in mid-flight too).
    void setRollProgress(double progress);
    const std::vector<RollingColumn>& columns() const { return m_columns; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string m_text;
    std::vector<RollingColumn> m_columns;
    double m_progress = 1;
    QVariantAnimation* m_animation = nullptr;
};

} // namespace korvane::app
