#include "support/Graphemes.h"

#include "support/internal/IcuText.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/utext.h>

namespace korvane {

namespace {

icu::BreakIterator* characterBreaks()
{
    // A break iterator holds its position, so each thread keeps its own.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return iterator.get();
}

// Counts code points, the best that is left when ICU cannot give the rules.
std::size_t codePointCount(std::string_view text)
{
    const auto unicode = internal::unicodeFromUtf8(text);
    return static_cast<std::size_t>(unicode.countChar32());
}

// Calls `boundary` with the byte offset of each cluster's end, in order.
// False when ICU cannot give the rules or read the text.
template <class Visit> bool visitBoundaries(std::string_view text, Visit boundary)
{
    icu::BreakIterator* breaks = characterBreaks();
    if (!breaks) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    // UText reads the UTF-8 in place (64-bit lengths, native indexes are byte
    // offsets) and yields U+FFFD for each ill-formed sequence.
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        utext_close(utext);
        return false;
    }
    breaks->setText(utext, status);
    if (U_SUCCESS(status)) {
        for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; end = breaks->next()) {
            boundary(static_cast<std::size_t>(end));
        }
    }
    // Detach the iterator from the text before the text goes away.
    static const icu::UnicodeString nothing;
    breaks->setText(nothing);
    utext_close(utext);
    return U_SUCCESS(status);
}

// Break positions are 32-bit; no text read as characters comes near that.
std::string_view boundedText(std::string_view text)
{
    return text.size() > static_cast<std::size_t>(INT32_MAX)
               ? text.substr(0, static_cast<std::size_t>(INT32_MAX))
               : text;
}

} // namespace

std::size_t graphemeCount(std::string_view text)
{
    text = boundedText(text);
    if (text.empty()) {
        return 0;
    }
    std::size_t count = 0;
    return visitBoundaries(text, [&](std::size_t) { ++count; }) ? count : codePointCount(text);
}

std::vector<std::string_view> graphemeClusters(std::string_view text)
{
    text = boundedText(text);
    std::vector<std::string_view> clusters;
    std::size_t start = 0;
    const bool split = !text.empty() && visitBoundaries(text, [&](std::size_t end) {
        clusters.push_back(text.substr(start, end - start));
        start = end;
    });
    if (!split || start != text.size()) {
        // Without ICU's rules, one byte a cluster: still covers the text.
        clusters.clear();
        for (std::size_t i = 0; i < text.size(); ++i) {
            clusters.push_back(text.substr(i, 1));
        }
    }
    return clusters;
}

std::size_t graphemePrefixBytes(std::string_view text, std::size_t maximumBytes)
{
    if (text.size() <= maximumBytes) {
        return text.size();
    }
    text = boundedText(text);
    std::size_t kept = 0;
    if (visitBoundaries(text, [&](std::size_t end) {
            if (end <= maximumBytes) {
                kept = end;
            }
        })) {
        return kept;
    }
    // Without ICU's rules, whole code points: back up over continuation bytes.
    kept = std::min(maximumBytes, text.size());
    while (kept > 0 && kept < text.size() &&
           (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80) {
        --kept;
    }
    return kept;
}

} // namespace korvane
