#pragma once

// The progress ring of the first scan: a full circle of track and, over it,
// an arc of the scan's share done in the accent colour, from twelve o'clock
// clockwise. A new share is reached in 0.18 s, at once when motion is
// reduced; a share that is not a finite number draws no arc.

#include <QWidget>

class QVariantAnimation;

namespace korvane::app {

class FirstScanRing : public QWidget {
public:
    explicit FirstScanRing(QWidget* parent = nullptr);

    // The scan's share done; any number (see firstScanRingFraction).
    void setFraction(double fraction);
    // The share the ring is moving to, and the share drawn now.
    double fraction() const { return m_target; }
    double drawnFraction() const { return m_drawn; }

    QSize sizeHint() const override { return {96, 96}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double m_target = 0;
    double m_drawn = 0;
    QVariantAnimation* m_animation = nullptr;
};

} // namespace korvane::app
