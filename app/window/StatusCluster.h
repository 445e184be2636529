#pragma once

// The first toolbar item: one short line saying whether a scan runs and how
// far it got, when the figures were last brought up to date, or that the last
// scan failed or was stopped. Its width never drops below the widest sample
// title, so the toolbar does not shift as the title changes. A failed scan's
// title is a button that opens the failure popover.

#include "window/ScanFailurePopover.h"
#include "window/ScanStatus.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QTimer;
class QToolButton;

namespace korvane::app {

class ProgressRing;

class StatusCluster : public QWidget {
public:
    explicit StatusCluster(QWidget* parent = nullptr);

    void setStatus(const ScanStatus& status);
    const ScanStatus& status() const { return m_status; }

    // Every 30 seconds, so that relative times age without a model change.
    std::function<void()> onTick;
    std::function<void()> onPrivacyAccess;
    std::function<void()> onTryAgain;

    // Opens the failure popover (what the "Scan failed" button does).
    void showFailure();
    ScanFailurePopover* failurePopover() const { return m_popover; }
    QTimer* timer() const { return m_timer; }

private:
    void applyFonts();

    ScanStatus m_status;
    QLabel* m_reserve;
    QLabel* m_label;
    ProgressRing* m_ring;
    QLabel* m_progressTitle;
    QWidget* m_progressRow;
    QToolButton* m_failure;
    QTimer* m_timer;
    QPointer<ScanFailurePopover> m_popover;
};

// A small circular progress indicator: a ring filled to the fraction, or a
// spinning arc while the fraction is unknown.
class ProgressRing : public QWidget {
public:
    explicit ProgressRing(QWidget* parent = nullptr);
    void setFraction(std::optional<double> fraction);
    std::optional<double> fraction() const { return m_fraction; }
    // Whether the indeterminate ring turns now: only while it is on screen.
    bool isSpinning() const { return m_timer != 0; }
    QSize sizeHint() const override { return {12, 12}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void timerEvent(QTimerEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void followState();

    std::optional<double> m_fraction;
    int m_spin = 0;
    int m_timer = 0;
};

} // namespace korvane::app
