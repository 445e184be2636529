#pragma once

#include <QWidget>

namespace korvane {
struct PlanItem;
}

namespace korvane::app {

// One clean-up opportunity: the category's symbol in its group's colour, the
// action's title on one line (cut when too long), the safety label and owner
// under it, the estimated size and a chevron that always stay visible.
// Assistive technology hears it as one element. Pages list one per plan item
// as the label of a RowButton.
class OpportunityRow : public QWidget {
public:
    explicit OpportunityRow(const PlanItem& item, QWidget* parent = nullptr);
};

} // namespace korvane::app
