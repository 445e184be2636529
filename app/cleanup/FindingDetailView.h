#pragma once

// The page of one finding: its header with the primary actions, the decision
// summary, the facts strip, the scan's note, and the Explain, Remove and
// Prevent sections. A finding that a later scan no longer yields turns the
// page into "This item is no longer present". The page redraws when the
// findings, the plan, the selection, the storage alerts or the recovery-guide
// setting change; it keeps only whether its disclosures are open. Main
// thread only.

#include <QWidget>
#include <string>

class QVBoxLayout;

namespace korvane {
struct StorageFinding;
}

namespace korvane::app {

class AppModel;
class Page;

class FindingDetailView : public QWidget {
public:
    FindingDetailView(AppModel& model, std::string findingID, QWidget* parent = nullptr);

    void refresh();

private:
    void scheduleRefresh();
    QWidget* makeHeader(const StorageFinding& finding, QWidget* parent);
    QWidget* makePrimaryActions(const StorageFinding& finding, QWidget* parent);
    QWidget* makeDecisionSummary(const StorageFinding& finding, QWidget* parent);
    QWidget* makeFactsStrip(const StorageFinding& finding, QWidget* parent);
    QWidget* makeExplainSection(const StorageFinding& finding, QWidget* parent);
    QWidget* makeRemoveSection(const StorageFinding& finding, QWidget* parent);
    QWidget* makePreventSection(const StorageFinding& finding, QWidget* parent);

    AppModel& m_model;
    std::string m_findingID;
    QVBoxLayout* m_root;
    QWidget* m_body = nullptr;
    bool m_pending = false;
    bool m_technicalDetailsExpanded = false;
    bool m_dryRunExpanded = false;
};

} // namespace korvane::app
