#pragma once

// One numbered step of a recovery guide: its number badge, title, an "After
// restarting" tag for steps done after the restart, the explanation, one box
// per command with a copy button and the command's three explanation lines
// and its tag, and the step's note on stopping. It only shows: a command is
// never run. Main thread.

#include "guides/GuideStep.h"

#include <QWidget>
#include <string>

namespace korvane::app {

class GuideStepView : public QWidget {
public:
    explicit GuideStepView(const GuideStep& step, QWidget* parent = nullptr);
};

// Replaces whatever the clipboard held by exactly `text`, as plain text.
void copyCommand(const std::string& text);

} // namespace korvane::app
