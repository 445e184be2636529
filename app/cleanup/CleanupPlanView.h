#pragma once

// The Clean Up page: before the first scan and with an empty plan an empty
// state; otherwise the plan in three sections (ready, close an app first,
// more options with the findings left out), ticks, and a selection bar whose
// Review button opens the clean-up review of the ticked items.
//
// The page keeps which rows are open, whether More options and the left-out
// list are open, and which recommendations carry a "New" tag; the set of
// recommendations this window has shown is stored under
// "plan.shownRecommendations" in the model's preferences. Everything else is
// the model's. The page redraws (once per turn of the event loop) when a
// model field it reads changes: it builds each state's widgets once and
// updates them in place, making a section's rows again only when the rows it
// lists change; focus, scroll and open rows survive. Main thread only.

#include "cleanup/PlanPresentation.h"

#include <QWidget>
#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace korvane::app {

class AppModel;
class Page;
class PlanRowCard;
class SelectionBar;

class CleanupPlanView : public QWidget {
public:
    explicit CleanupPlanView(AppModel& model, QWidget* parent = nullptr);

    // The stored key of the recommendations already shown.
    static constexpr std::string_view shownRecommendationsKey = "plan.shownRecommendations";

    // Draws the page from the model now (a pending redraw is dropped).
    void refresh();
    const PlanPresentation& presentation() const { return m_presentation; }
    const std::set<std::string>& newItemIDs() const { return m_newItemIDs; }

private:
    using Mode = PlanPresentation::PageState;

    void scheduleRefresh();
    void showMode(Mode mode);
    void buildList();
    void updateNewItems();
    void fillList();
    void fillExcluded();
    QWidget* makeExcludedRow(const ExcludedFinding& excluded, QWidget* parent);
    PlanRowCard* makeCard(QWidget* parent);

    AppModel& m_model;
    QVBoxLayout* m_root;
    QWidget* m_body = nullptr;
    std::optional<Mode> m_mode; // none before the first refresh
    bool m_pending = false;

    // The list's parts, built once with it.
    Page* m_page = nullptr;
    SelectionBar* m_bar = nullptr;
    QLabel* m_readySubtitle = nullptr;
    QPushButton* m_selectAll = nullptr;
    PlanRowCard* m_readyCard = nullptr;
    QWidget* m_closeAppFirst = nullptr;
    PlanRowCard* m_closeAppFirstCard = nullptr;
    QWidget* m_moreOptions = nullptr;
    QWidget* m_moreOptionsHeading = nullptr;
    QLabel* m_moreOptionsSubtitle = nullptr;
    QLabel* m_moreOptionsSelection = nullptr;
    QLabel* m_moreOptionsChevron = nullptr;
    std::array<QWidget*, 4> m_groups{};        // by PlanPresentation::MoreOptionsGroup
    std::array<PlanRowCard*, 4> m_groupCards{}; // the same order
    QWidget* m_excluded = nullptr;              // the left-out findings' disclosure
    std::vector<ExcludedFinding> m_excludedShown;

    std::set<std::string> m_expanded;
    bool m_showMoreOptions = false;
    bool m_showExcluded = false;
    std::set<std::string> m_newItemIDs;
    std::optional<std::set<std::string>> m_recommended; // none until the list is shown
    PlanPresentation m_presentation;
};

} // namespace korvane::app
