#pragma once

// The three sections inside the Apple Intelligence page's Technical Details:
// what lies in the model folders ("Model folders"), where its behaviour is
// changed ("Related settings") and the facts the report was built from
// ("System information"). They only read; the one action opens a settings
// pane. Main thread.

#include "intelligence/AppleIntelligenceReport.h"

#include <QWidget>

namespace korvane::app {

class AppModel;

QWidget* makeAIStorageSection(AppModel& model, const AppleIntelligenceReport& report,
                              QWidget* parent = nullptr);
QWidget* makeAISettingsDetails(AppModel& model, const AppleIntelligenceReport& report,
                               QWidget* parent = nullptr);
QWidget* makeAIDetailsSection(const AppleIntelligenceReport& report, QWidget* parent = nullptr);

// The Apple Intelligence settings pane and its name as macOS shows it.
inline constexpr std::string_view appleIntelligenceSettingsAddress =
    "x-apple.systempreferences:com.apple.Siri-Settings.extension";
std::string appleIntelligenceSettingsName();

} // namespace korvane::app
