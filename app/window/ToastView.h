#pragma once

// A short confirmation floating over the bottom of the main window for as
// long as the model holds its text (the model clears it after 4 seconds). The
// text is shown verbatim: whoever raised it localised it.

#include <QLabel>
#include <optional>
#include <string>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace korvane::app {

class ToastView : public QLabel {
public:
    // Floats over `host`, 64 px above its bottom edge, centred.
    explicit ToastView(QWidget* host);

    // Shows the text (replacing one shown), or takes the toast away. It slides
    // up from the bottom edge and fades in over 0.18 s, and leaves the same
    // way; with reduced motion it comes and goes at once.
    void setMessage(const std::optional<std::string>& message);
    std::optional<std::string> message() const { return m_message; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void animate(bool in);

    std::optional<std::string> m_message;
    double m_shown = 0; // 0 away, 1 in place
    QGraphicsOpacityEffect* m_opacity;
    QVariantAnimation* m_animation;
};

} // namespace korvane::app
