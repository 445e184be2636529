#pragma once

// The page of the Home sidebar item: the first-scan page while nothing was
// ever measured (no stored snapshot and no scan finished in this run), else
// the Home page. The Home page redraws its sections from the model's home
// members after every burst of model changes; the ring's highlighted part and
// how far it has drawn itself survive the redraws.

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

class QStackedLayout;
class QVBoxLayout;

namespace korvane::app {

class AppModel;
class FirstScanView;
class ReviewPrompt;

// What the Home page reads beside the model; each may be empty.
struct HomeHooks {
    std::function<ReviewPrompt*()> review; // the review banner's prompt
};

class HomePage : public QWidget {
public:
    HomePage(AppModel& model, HomeHooks hooks, QWidget* parent = nullptr);
    void redraw();

private:
    QWidget* makeNotice();
    QWidget* makeReviewBanner();
    QWidget* makeHeader();
    QWidget* makeTopFinding(QWidget* parent);
    QWidget* makeOverview();
    QWidget* makeOpportunity();
    QWidget* makeSelectionRows();
    QWidget* makeWhatChanged();
    QWidget* makeTrends();
    QWidget* makeYourMac();
    void openCleanUp();

    AppModel& m_model;
    HomeHooks m_hooks;
    QVBoxLayout* m_sections = nullptr;
    std::optional<std::string> m_highlighted;
    double m_ringDrawn = 0;
};

class TodayView : public QWidget {
public:
    TodayView(AppModel& model, HomeHooks hooks, QWidget* parent = nullptr);
    bool showsFirstScanPage() const;

private:
    void follow();

    AppModel& m_model;
    QStackedLayout* m_stack = nullptr;
    FirstScanView* m_firstScan = nullptr;
    HomePage* m_home = nullptr;
};

} // namespace korvane::app
