#pragma once

// The page of one finding: its header with the primary actions, the decision
// summary, the facts strip, the scan's note, and the Explain, Remove and
// Prevent sections. A finding that a later scan no longer yields turns the
// page into "This item is no longer present".
//
// The page builds its widgets once and updates their texts in place when the
// findings, the plan, the selection, the storage alerts, the notification
// permission or the recovery-guide setting change. It builds anew only when
// what it shows changes shape (another set of rows, buttons, places or dry
// run lines: see shapeOf), keeping its scroll position and which
// disclosures are open. Main thread only.

#include "cleanup/CleanupAction.h"
#include "cleanup/PlanItem.h"
#include "cleanup/StorageFinding.h"
#include "records/PermissionStatus.h"
#include "support/Date.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace korvane::app {

class AppModel;

class FindingDetailView : public QWidget {
public:
    FindingDetailView(AppModel& model, std::string findingID, QWidget* parent = nullptr);

    void refresh();

    // What the page is drawn from, read from the model once per refresh.
    struct Inputs {
        StorageFinding finding;
        std::optional<PlanItem> item;
        bool selected = false;
        bool showsRecoveryGuide = false;
        std::optional<CleanupAction> resolved; // the planned action, else one built now
        bool alertOn = false;
        PermissionStatus notifications = PermissionStatus::unknown;
        Date now;
        std::string rulesetVersion;
    };

private:
    void scheduleRefresh();
    std::optional<Inputs> inputs() const;
    // Which widgets the page has for `inputs`: the rows, buttons, places and
    // dry run lines it lists and the values of the parts drawn once (the
    // safety and confidence labels, the sizes of places and targets). A
    // change of anything else is an update in place.
    static std::string shapeOf(const Inputs& inputs);
    void showGone();
    void build(const Inputs& inputs);
    // Registers how a part follows the inputs; run once at once.
    void bind(const Inputs& inputs, std::function<void(const Inputs&)> update);

    QWidget* makeHeader(const Inputs& inputs, QWidget* parent);
    QWidget* makePrimaryActions(const Inputs& inputs, QWidget* parent);
    QWidget* makeDecisionSummary(const Inputs& inputs, QWidget* parent);
    QWidget* makeFactsStrip(const Inputs& inputs, QWidget* parent);
    QWidget* makeExplainSection(const Inputs& inputs, QWidget* parent);
    QWidget* makeRemoveSection(const Inputs& inputs, QWidget* parent);
    QWidget* makePreventSection(const Inputs& inputs, QWidget* parent);

    AppModel& m_model;
    std::string m_findingID;
    QVBoxLayout* m_root;
    QWidget* m_body = nullptr;
    std::optional<std::string> m_shape; // none while nothing or the gone view is shown
    std::vector<std::function<void(const Inputs&)>> m_updates;
    bool m_pending = false;
    bool m_technicalDetailsExpanded = false;
    bool m_dryRunExpanded = false;
};

} // namespace korvane::app
