#include "timeline/ContributorTitle.h"

#include "support/TextCompare.h"
#include "text/TextLanguage.h"
#include "timeline/TimelineEngine.h"
#include "timeline/internal/KeyedText.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace korvane {

namespace {

// The code point at `offset` and the offset after it; negative for a byte that
// begins no valid UTF-8 sequence (which then counts as no letter).
UChar32 codePointAt(std::string_view text, std::size_t& offset)
{
    UChar32 c = 0;
    auto index = static_cast<int32_t>(offset);
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), index, static_cast<int32_t>(text.size()),
            c);
    offset = static_cast<std::size_t>(index);
    return c;
}

bool isUppercase(UChar32 c)
{
    return c >= 0 && u_hasBinaryProperty(c, UCHAR_UPPERCASE);
}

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
    if (!TextLanguage::lowercasesCommonNouns(languageCode) || title.empty()) {
        return std::string(title);
    }
    std::size_t afterFirst = 0;
    const UChar32 first = codePointAt(title, afterFirst);
    if (!isUppercase(first)) {
        return std::string(title);
    }
    const std::string_view word = firstWord(title);
    int capitals = 0;
    for (std::size_t offset = 0; offset < word.size() && capitals < 2;) {
        capitals += isUppercase(codePointAt(word, offset)) ? 1 : 0;
    }
    if (capitals >= 2) {
        return std::string(title);
    }
    std::string lowered;
    icu::UnicodeString(first).toLower(icu::Locale::getRoot()).toUTF8String(lowered);
    lowered.append(title.substr(afterFirst));
    return lowered;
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
        return internal::localizedWithKey(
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
