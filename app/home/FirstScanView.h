#pragma once

// The first-scan page: the welcome with "Scan My Mac", three optional goals
// and the way to the privacy page; while the first scan runs, its progress
// ring, the progress line, the places measured last and "Stop Scan".

#include "home/FirstScanRules.h"

#include <QWidget>

class QLabel;
class QStackedWidget;

namespace korvane::app {

class AppModel;
class FirstScanRing;

class FirstScanView : public QWidget {
public:
    explicit FirstScanView(AppModel& model, QWidget* parent = nullptr);

    const FirstScanPage& page() const { return m_page; }

private:
    QWidget* makeWelcome();
    QWidget* makeProgress();
    void follow();
    void start(std::optional<FirstScanGoal> goal);
    void showHowItWorks();

    AppModel& m_model;
    FirstScanPage m_page;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_welcome = nullptr;
    QWidget* m_progress = nullptr;
    FirstScanRing* m_ring = nullptr;
    QLabel* m_progressLine = nullptr;
    QLabel* m_latest = nullptr;
    QLabel* m_earlier = nullptr;
};

} // namespace korvane::app
