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
// model field it reads changes. Main thread only.

#include "cleanup/PlanPresentation.h"

#include <QWidget>
#include <optional>
#include <set>
#include <string>

class QVBoxLayout;

namespace korvane::app {

class AppModel;
class Page;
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
    enum class Mode { none, notScanned, nothingPlanned, list };

    void scheduleRefresh();
    void showMode(Mode mode);
    void updateNewItems();
    void fillList();
    QWidget* makeRowCard(const std::vector<PlanPresentation::Row>& rows, QWidget* parent);
    QWidget* makeMoreOptions(QWidget* parent);
    QWidget* makeExcludedRow(const ExcludedFinding& excluded, QWidget* parent);

    AppModel& m_model;
    QVBoxLayout* m_root;
    QWidget* m_body = nullptr;
    Page* m_page = nullptr;
    SelectionBar* m_bar = nullptr;
    Mode m_mode = Mode::none;
    bool m_pending = false;

    std::set<std::string> m_expanded;
    bool m_showMoreOptions = false;
    bool m_showExcluded = false;
    std::set<std::string> m_newItemIDs;
    std::optional<std::set<std::string>> m_recommended; // none until the list is shown
    PlanPresentation m_presentation;
};

} // namespace korvane::app
