#pragma once

#include <QDialog>
#include <functional>

namespace korvane::app {

// The one-time sheet that tells users of an existing installation that
// Korvane now sends anonymous usage counts, and asks them once to keep them
// (OK, Return) or turn them off. It cannot be dismissed any other way: it
// closes only when the choice has been recorded (the condition that shows it
// becomes false).
class UsageCountsNotice : public QDialog {
public:
    explicit UsageCountsNotice(std::function<void(bool enabled)> choose, QWidget* parent = nullptr);

    void reject() override; // Escape and the window's close do nothing

private:
    std::function<void(bool)> m_choose;
};

} // namespace korvane::app
