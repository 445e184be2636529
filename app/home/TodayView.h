#pragma once

// The page of the Home sidebar item: the first-scan page while nothing was
// ever measured (no stored snapshot and no scan finished in this run), else
// the Home page. The Home page redraws its sections from the model's home
// members after every burst of model changes; the ring's highlighted part and
// how far it has drawn itself survive the redraws.

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QStackedLayout;
class QVariantAnimation;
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
    // The label of the free-space figures as last drawn (none before).
    QLabel* freeSpaceFigures() const { return m_freeLabel; }

private:
    QWidget* makeNotice();
    QWidget* makeReviewBanner();
    QWidget* makeHeader();
    QWidget* makeTopFinding(QWidget* parent);
    // The free-space figure counts from the number shown to `target` over
    // 0.22 s, or changes at once when motion is reduced or nothing was shown.
    void countFreeSpaceTo(std::optional<std::int64_t> target);
    void showFreeSpace();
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
    // The free-space figure, kept across redraws so that a change counts.
    QPointer<QLabel> m_freeLabel;
    std::string m_freeFinal;  // the text of the number counted to
    std::string m_freeSuffix; // the used space after it, when known
    std::optional<std::int64_t> m_freeTarget;
    std::int64_t m_freeFrom = 0;
    std::int64_t m_freeShown = 0;
    QVariantAnimation* m_freeCount = nullptr;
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
