#pragma once

// The rules of the recovery guide viewer: which guide an id names, the texts
// of its parts, and the names and texts of what leaves the application (the
// PDF's suggested file name). Plain functions; main thread for the lookup.

#include "guides/RecoveryGuide.h"
#include "model/RecoveryComparison.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::app {

class AppModel;

namespace GuidePresentation {

// The Apple Intelligence guide from the model's current facts for its id;
// every other id from the generator, dated by the services' clock; none for an
// id no guide has.
std::optional<RecoveryGuide> guide(const AppModel& model, const std::string& id);

// "Korvane – <title>.pdf" (an en dash with a space on each side), with every
// "/" and ":" of the title replaced by "-" so the name names one file in the
// chosen folder.
std::string pdfFileName(const std::string& title);

// The "Welcome back" rows, label and value, in order: free space before, now,
// the signed change, and the model groups before and now.
std::vector<std::pair<std::string, std::string>> comparisonRows(
    const RecoveryComparison& comparison);

// The tag under a command: "Changes files" or "Read-only".
std::string commandTag(bool changesFiles);

// The three explanation lines' labels, "What it does: " and the others.
std::string whatItDoesLabel();
std::string expectedResultLabel();
std::string ifItFailsLabel();

} // namespace GuidePresentation
} // namespace korvane::app
