#pragma once

#include <QWidget>
#include <string>

class QVariantAnimation;

namespace korvane::app {

// A symbol (a check mark, as a rule) that draws itself in once, the first
// time it is shown: it fades in while growing from 60 % over 0.5 s, or shows
// at once when motion is reduced. It takes its full size before and after.
// Decorative: assistive technology skips it.
class FinishCheck : public QWidget {
public:
    explicit FinishCheck(const std::string& systemName = "checkmark", double baseSize = 40,
                         QWidget* parent = nullptr);

    double progress() const { return m_progress; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    QString m_glyph;
    double m_baseSize;
    double m_progress = 0;
    bool m_shown = false;
    QVariantAnimation* m_animation = nullptr;
};

} // namespace korvane::app
