#pragma once

#include "components/SheetHost.h"

#include <QWidget>
#include <functional>

namespace korvane::app {

// The one-time sheet that tells users of an existing installation that
// Korvane now sends anonymous usage counts, and asks them once to keep them
// (OK, Return) or turn them off. It cannot be dismissed any other way:
// Escape and the window's close button do nothing, and it closes only when
// the choice has been recorded (the condition that shows it becomes false).
// OK keeps the choice as it is; it never turns the counts back on.
class UsageCountsNotice : public QWidget, public CancellableSheet {
public:
    explicit UsageCountsNotice(std::function<void(bool enabled)> choose, QWidget* parent = nullptr);

    void cancelSheet() override {}

private:
    std::function<void(bool)> m_choose;
};

} // namespace korvane::app
