#pragma once

// The card at the top of the Apple Intelligence page: whether Apple
// Intelligence is on (the status tag), how much space it uses, how much of
// that Korvane can move to the Trash, "View Details" and the remove-caches
// button that starts the clean-up. It changes nothing itself. Main thread.

#include "intelligence/AppleIntelligenceReport.h"

#include <QFrame>
#include <functional>

namespace korvane::app {

class AppModel;

class AIStorageCard : public QFrame {
public:
    AIStorageCard(AppModel& model, const AppleIntelligenceReport& report,
                  std::function<void()> showDetails, QWidget* parent = nullptr);
};

// The status tag of the card's header ("ai.availability").
QWidget* makeAISwitchTag(const AppleIntelligenceReport& report, QWidget* parent = nullptr);

} // namespace korvane::app
