#include "intelligence/GuidePresentation.h"

#include "guides/RecoveryGuideGenerator.h"
#include "model/AppModel.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"

#include <limits>

namespace korvane::app::GuidePresentation {

std::optional<RecoveryGuide> guide(const AppModel& model, const std::string& id)
{
    if (id == RecoveryGuideGenerator::appleIntelligenceGuideID)
        return model.appleIntelligenceRecoveryGuide();
    const auto& now = model.services().now;
    return RecoveryGuideGenerator::guide(id, now ? now() : Date{});
}

std::string pdfFileName(const std::string& title)
{
    std::string safe = title;
    for (char& c : safe)
        if (c == '/' || c == ':')
            c = '-';
    return "Korvane \u2013 " + safe + ".pdf";
}

std::vector<std::pair<std::string, std::string>> comparisonRows(
    const RecoveryComparison& comparison)
{
    // The change saturates rather than wrapping on absurd readings.
    std::int64_t change = 0;
    if (__builtin_sub_overflow(comparison.availableAfter, comparison.availableBefore, &change))
        change = comparison.availableAfter < comparison.availableBefore
                     ? std::numeric_limits<std::int64_t>::min()
                     : std::numeric_limits<std::int64_t>::max();
    return {
        {localized("Free space before", "Guide, Welcome back: free space before Recovery"),
         ByteFormat::string(comparison.availableBefore)},
        {localized("Free space now", "Guide, Welcome back: free space after Recovery"),
         ByteFormat::string(comparison.availableAfter)},
        {localized("Change", "Guide, Welcome back: how much free space changed"),
         ByteFormat::signed_(change)},
        {localized("Model groups before / now",
                   "Guide, Welcome back: how many model groups there were and are"),
         std::to_string(comparison.groupsBefore.size()) + " / " +
             std::to_string(comparison.groupsAfter.size())},
    };
}

std::string commandTag(bool changesFiles)
{
    return changesFiles ? localized("Changes files", "Guide: tag on a command that changes files")
                        : localized("Read-only", "Guide: tag on a command that only reads");
}

std::string whatItDoesLabel()
{
    return localized("What it does: ", "Guide: label before a command's explanation");
}

std::string expectedResultLabel()
{
    return localized("You should see: ",
                     "Guide: label before what a command shows when it works");
}

std::string ifItFailsLabel()
{
    return localized("If it fails: ", "Guide: label before what to do when a command fails");
}

} // namespace korvane::app::GuidePresentation
