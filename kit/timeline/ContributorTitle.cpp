#include "timeline/ContributorTitle.h"

#include "support/Localized.h"
#include "support/TextCompare.h"
#include "text/SentenceText.h"
#include "text/TextLanguage.h"
#include "timeline/TimelineEngine.h"

namespace korvane {

namespace {

// The first piece of `text` between blanks; `text` itself when it has none.
std::string_view firstWord(std::string_view text)
{
    const auto start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        return text;
    }
    text.remove_prefix(start);
    return text.substr(0, text.find(' '));
}

} // namespace

std::string lowercasedAfterName(std::string_view title, std::string_view languageCode)
{
    return lowercasedFirstLetter(title, languageCode, {});
}

std::string lowercasedAfterName(std::string_view title)
{
    return lowercasedAfterName(title, TextLanguage::code());
}

std::string contributorTitle(const TimelineEngine& engine, const std::string& ruleID,
                             const StorageSnapshot* latest)
{
    if (const auto rule = engine.rules.find(ruleID); rule != engine.rules.end()) {
        const std::string& title = rule->second.title;
        const StorageOwner& owner = rule->second.owner;
        if (owner.kind != StorageOwner::Kind::application &&
            owner.kind != StorageOwner::Kind::developerTool) {
            return title;
        }
        const std::string_view ownerWord = firstWord(owner.name);
        if (TextCompare::caseFolded(title).find(TextCompare::caseFolded(ownerWord)) !=
            std::string::npos) {
            return title;
        }
        // Lowering for a sentence first and after a name second gives the same
        // text as lowering after a name alone: the first keeps more titles as
        // they are (brand names), and the second lowers those too.
        return localizedWithKey(
            "contributor.ownerAndTitle", "%@ %@",
            "An app's name and what of it this is, e.g. Xcode simulator runtimes",
            {owner.name, lowercasedAfterName(title)});
    }
    if (latest) {
        if (const auto found = latest->measurements.find(ruleID);
            found != latest->measurements.end()) {
            return found->second.ownerName;
        }
    }
    return ruleID;
}

} // namespace korvane
