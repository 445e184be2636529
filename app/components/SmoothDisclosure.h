#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QVariantAnimation;

namespace korvane::app {

class RowButton;

// A disclosure: an always-visible label with a chevron, and content that
// opens and closes with a critically damped 0.3-s spring, or at once when
// motion is reduced. The open state belongs to the caller: it is told of
// every change through onExpandedChanged and may set it with setExpanded.
class SmoothDisclosure : public QWidget {
public:
    SmoothDisclosure(QWidget* label, QWidget* content, QWidget* parent = nullptr);

    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    // How far the content is open, 0 to 1 (in between while it moves).
    double openShare() const { return m_share; }
    QWidget* content() const { return m_content; }
    RowButton* header() const { return m_header; }

    std::function<void(bool)> onExpandedChanged;

private:
    void showShare(double share);

    RowButton* m_header;
    QLabel* m_chevron;
    QWidget* m_clip;
    QWidget* m_content;
    bool m_expanded = false;
    double m_share = 0;
    QVariantAnimation* m_animation = nullptr;
};

} // namespace korvane::app
