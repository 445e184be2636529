#include "model/TrashLine.h"

#include "support/Localized.h"
#include "text/ByteFormat.h"

#include <array>
#include <vector>

namespace korvane::app {

namespace {

std::string withoutPlus(std::string text)
{
    if (!text.empty() && text.front() == '+')
        text.erase(0, 1);
    return text;
}

// Moved, gone, still there and unchecked in one unit, so the figures add up.
struct PartlyEmptiedTexts {
    std::string moved, gone, stillThere, unchecked;
};

PartlyEmptiedTexts partlyEmptiedTexts(const TrashLine& line, const TextLocale& locale)
{
    const std::array<std::int64_t, 3> parts{line.goneBytes, line.stillThereBytes,
                                            line.uncheckedBytes};
    auto breakdown = ByteFormat::breakdown(line.movedBytes, parts, locale);
    return {breakdown.total, withoutPlus(breakdown.parts.at(0)), withoutPlus(breakdown.parts.at(1)),
            withoutPlus(breakdown.parts.at(2))};
}

std::string uncheckedSentence(bool needsFullDiskAccess, const std::string& size)
{
    if (needsFullDiskAccess)
        return localized("Without Full Disk Access, Korvane can't check the other %@.",
                         "Under the Trash line; the size Korvane cannot check in the Trash",
                         {size});
    return localized("Korvane can't check the other %@.",
                     "Under the Trash line; the size Korvane cannot check in the Trash", {size});
}

} // namespace

std::string TrashLine::summaryText(const TextLocale& locale) const
{
    switch (kind) {
    case Kind::waiting:
        return localized("%@ is waiting in the Trash.",
                         "Trash line; the size Korvane moved that is still in the Trash",
                         {ByteFormat::string(stillThereBytes, locale)});
    case Kind::unchecked:
        return localized("Korvane moved %@ to the Trash.",
                         "Trash line when Korvane cannot check the Trash; the size it moved",
                         {ByteFormat::string(movedBytes, locale)});
    case Kind::leftTheTrash: {
        auto text = localized("The %@ Korvane moved has left the Trash.",
                              "Trash line when everything Korvane moved left the Trash",
                              {ByteFormat::string(movedBytes, locale)});
        if (!freeSpace)
            return text;
        auto free = ByteFormat::string(freeSpace->bytes, locale);
        auto second =
            freeSpace->lastCheck
                ? localized("Free space was %@ at the last check.",
                            "After the Trash line; free space from an earlier check", {free})
                : localized("Free space is now %@.",
                            "After the Trash line; free space read just now", {free});
        return text + " " + second;
    }
    case Kind::partlyEmptied: {
        auto texts = partlyEmptiedTexts(*this, locale);
        if (stillThereBytes < 1)
            return localized("%1$@ of the %2$@ Korvane moved has left the Trash.",
                             "Trash line; the size that left, then the size Korvane moved",
                             {texts.gone, texts.moved});
        return localized("%1$@ of the %2$@ Korvane moved has left the Trash; %3$@ is still there.",
                         "Trash line; the size that left, the size Korvane moved, the size "
                         "still in the Trash",
                         {texts.gone, texts.moved, texts.stillThere});
    }
    }
    return {};
}

std::optional<std::string> TrashLine::detailText(const TextLocale& locale) const
{
    switch (kind) {
    case Kind::leftTheTrash:
        return std::nullopt;
    case Kind::unchecked:
        if (needsFullDiskAccess)
            return localized("Without Full Disk Access, Korvane can't check whether it's still "
                             "there.",
                             "Under the Trash line when nothing in the Trash can be checked");
        return localized("Korvane can't check whether it's still there.",
                         "Under the Trash line when nothing in the Trash can be checked");
    case Kind::waiting:
    case Kind::partlyEmptied: {
        std::vector<std::string> sentences;
        if (stillThereBytes >= 1)
            sentences.push_back(localized("Space comes back when you empty the Trash.",
                                          "Under the Trash line while items are in the Trash"));
        if (uncheckedBytes >= 1) {
            auto size = kind == Kind::partlyEmptied ? partlyEmptiedTexts(*this, locale).unchecked
                                                    : ByteFormat::string(uncheckedBytes, locale);
            sentences.push_back(uncheckedSentence(needsFullDiskAccess, size));
        }
        if (sentences.empty())
            return std::nullopt;
        std::string text = sentences.front();
        for (std::size_t i = 1; i < sentences.size(); ++i)
            text += " " + sentences[i];
        return text;
    }
    }
    return std::nullopt;
}

} // namespace korvane::app
