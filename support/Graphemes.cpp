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

// Calls `visit` with each grapheme boundary after the start, as a byte offset
// into `text`, until it returns false. False when ICU could not break the text.
template <class Visit> bool forEachBoundary(std::string_view text, Visit visit)
{
    icu::BreakIterator* breaks = characterBreaks();
    if (!breaks) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    // UText reads the UTF-8 in place (64-bit lengths) and yields U+FFFD for
    // each ill-formed sequence; its native indices are byte offsets.
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        utext_close(utext);
        return false;
    }
    breaks->setText(utext, status);
    if (U_SUCCESS(status)) {
        for (int32_t boundary = breaks->next(); boundary != icu::BreakIterator::DONE;
             boundary = breaks->next()) {
            if (!visit(static_cast<std::size_t>(boundary))) {
                break;
            }
        }
    }
    // Detach the iterator from the text before the text goes away.
    static const icu::UnicodeString nothing;
    breaks->setText(nothing);
    utext_close(utext);
    return U_SUCCESS(status);
}

// Break positions are 32-bit; no text shown to a person comes near that.
std::string_view clamped(std::string_view text)
{
    return text.size() > static_cast<std::size_t>(INT32_MAX)
               ? text.substr(0, static_cast<std::size_t>(INT32_MAX))
               : text;
}

} // namespace

std::size_t graphemeCount(std::string_view text)
{
    if (text.empty()) {
        return 0;
    }
    text = clamped(text);
    std::size_t count = 0;
    if (!forEachBoundary(text, [&](std::size_t) {
            ++count;
            return true;
        })) {
        return codePointCount(text);
    }
    return count;
}

std::size_t graphemePrefixBytes(std::string_view text, std::size_t maximumBytes)
{
    if (text.size() <= maximumBytes) {
        return text.size();
    }
    text = clamped(text);
    std::size_t kept = 0;
    if (forEachBoundary(text, [&](std::size_t boundary) {
            if (boundary > maximumBytes) {
                return false;
            }
            kept = boundary;
            return true;
        })) {
        return kept;
    }
    // Without the rules, whole code points: back up over continuation bytes.
    kept = std::min(maximumBytes, text.size());
    while (kept > 0 && kept < text.size() &&
           (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80) {
        --kept;
    }
    return kept;
}

} // namespace korvane
