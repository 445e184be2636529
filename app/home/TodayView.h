#pragma once

// The page of the Home sidebar item: the first-scan page while nothing was
// ever measured (no stored snapshot and no scan finished in this run), else
// the Home page; the two cross-fade in 0.22 s (at once when motion is
// reduced). The Home page is built once and shows the model's values in
// place: each section follows the model signals it reads, after every burst
// of changes (at most ten times a second), and rebuilds a part only when that
// part's structure changed. A scan's progress reaches only the opportunity
// card's detail line while it is checking. The ring's highlighted part and how far it has drawn
// itself survive every change.

#include "home/HomeRowRules.h"
#include "model/HomePresentation.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QBoxLayout;
class QCheckBox;
class QFrame;
class QGraphicsOpacityEffect;
class QGridLayout;
class QPushButton;
class QStackedLayout;
class QVariantAnimation;
class QVBoxLayout;

namespace korvane::app {

class AppModel;
class BytesText;
class Card;
class FirstScanView;
class HomeRow;
class InlineNotice;
class LinkButton;
class ModelRows;
class ReviewPrompt;
class StorageLegend;
class StorageRing;
template <class T> class KeyedHolder;
template <class T> class KeyedListModel;

// What the Home page reads beside the model; each may be empty.
struct HomeHooks {
    std::function<ReviewPrompt*()> review; // the review banner's prompt
};

class HomePage : public QWidget {
public:
    HomePage(AppModel& model, HomeHooks hooks, QWidget* parent = nullptr);
    ~HomePage() override;

    // Shows the model's values now in every section.
    void redraw();
    // The label of the free-space figures.
    QLabel* freeSpaceFigures() const { return m_freeLabel; }
    // The notice shown now (none: no notice).
    const std::optional<HomeRowRules::HomeNotice>& notice() const { return m_notice; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The sections, as bits of a mask: each is refreshed when a model value
    // it reads changed.
    enum Part : unsigned {
        noticePart = 1,
        headerPart = 2,
        overviewPart = 4,
        whatChangedPart = 8,
        trendsPart = 16,
        yourMacPart = 32,
        // A progress report of the running scan: the checking card's detail
        // line, and nothing else.
        scanProgressPart = 64,
        everyPart = 127,
    };
    void refresh(unsigned parts);

    void buildNotice();
    void refreshNotice();
    // The Trash outcome is marked seen only while its notice is on screen and
    // Korvane is the active application.
    bool showsTrashNotice() const;
    void acknowledgeTrashIfShown();
    void applicationBecameActive();
    QWidget* buildReviewBanner();
    void buildHeader();
    void refreshHeader();
    void refreshTopFinding();
    // The free-space figure counts from the number shown to `target` over
    // 0.22 s, or changes at once when motion is reduced or nothing was shown.
    void countFreeSpaceTo(std::optional<std::int64_t> target);
    void showFreeSpace();
    void buildOverview();
    void refreshOverview();
    void refreshOpportunity();
    void refreshCheckingDetail();
    void buildWhatChanged();
    void refreshWhatChanged();
    void buildTrends();
    void refreshTrends();
    void buildYourMac();
    void refreshYourMac();
    // Wide or narrow arrangements of the overview and the previews, by the
    // page's width.
    void arrange();
    void openCleanUp();

    AppModel& m_model;
    HomeHooks m_hooks;
    QVBoxLayout* m_sections = nullptr;

    // Notice
    QWidget* m_noticeHolder = nullptr;
    QPointer<InlineNotice> m_noticeWidget;
    std::optional<HomeRowRules::HomeNotice> m_notice;
    QWidget* m_reviewBanner = nullptr;

    // Header
    QLabel* m_freeLabel = nullptr;
    QWidget* m_freeBlock = nullptr;
    QWidget* m_purgeableRow = nullptr;
    QLabel* m_purgeableText = nullptr;
    QWidget* m_topFinding = nullptr;
    QLabel* m_topFindingSymbol = nullptr;
    QLabel* m_topFindingText = nullptr;
    std::string m_topFindingID;
    std::string m_freeFinal;  // the text of the number counted to
    std::string m_freeSuffix; // the used space after it, when known
    std::optional<std::int64_t> m_freeTarget;
    std::int64_t m_freeFrom = 0;
    std::int64_t m_freeShown = 0;
    QVariantAnimation* m_freeCount = nullptr;

    // Overview
    Card* m_overview = nullptr;
    QGridLayout* m_overviewGrid = nullptr;
    std::optional<bool> m_overviewWide;
    StorageRing* m_ring = nullptr;
    StorageLegend* m_legend = nullptr;
    std::optional<std::string> m_highlighted;
    double m_ringDrawn = 0;
    QWidget* m_opportunity = nullptr;
    QLabel* m_headline = nullptr;
    QLabel* m_opportunityDetail = nullptr;
    bool m_showsChecking = false; // the opportunity is the checking case
    QLabel* m_amount = nullptr;
    QLabel* m_preview = nullptr;
    QPushButton* m_reviewButton = nullptr;
    LinkButton* m_opportunityLink = nullptr;
    QWidget* m_quickRows = nullptr;
    KeyedListModel<PlanItem>* m_quickItems = nullptr;
    LinkButton* m_moreOnCleanUp = nullptr;
    QWidget* m_notes = nullptr;
    QLabel* m_outOfDate = nullptr;
    QWidget* m_accessRow = nullptr;
    QLabel* m_accessCount = nullptr;

    // Previews
    QBoxLayout* m_previews = nullptr;
    std::optional<bool> m_previewsWide;
    QLabel* m_whatChangedSubtitle = nullptr;
    QLabel* m_whatChangedLoading = nullptr;
    QLabel* m_whatChangedEmpty = nullptr;
    KeyedHolder<std::vector<HeroRow>>* m_heroRows = nullptr;
    QLabel* m_smallChange = nullptr;
    QFrame* m_trashDivider = nullptr;
    KeyedListModel<HomeRowRules::TrashSectionRow>* m_trashRows = nullptr;
    QLabel* m_trendsLoading = nullptr;
    QLabel* m_trendsEmpty = nullptr;
    KeyedHolder<std::vector<std::pair<double, double>>>* m_sparkline = nullptr;
    QWidget* m_trendsCaption = nullptr;
    QLabel* m_trendsDate = nullptr;
    QLabel* m_trendsSize = nullptr;

    // Your Mac
    HomeRow* m_appleIntelligence = nullptr;
};

class TodayView : public QWidget {
public:
    TodayView(AppModel& model, HomeHooks hooks, QWidget* parent = nullptr);
    bool showsFirstScanPage() const;
    // Whether the page is cross-fading to the other one now.
    bool isCrossFading() const;

private:
    void follow();
    // Shows `page`, fading it in over the one shown (at once when motion is
    // reduced or nothing was shown).
    void showPage(QWidget* page);

    AppModel& m_model;
    QStackedLayout* m_stack = nullptr;
    FirstScanView* m_firstScan = nullptr;
    HomePage* m_home = nullptr;
    QWidget* m_shown = nullptr;
    QVariantAnimation* m_fade = nullptr;
};

} // namespace korvane::app
