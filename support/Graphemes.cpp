#include "support/Graphemes.h"

#include "support/internal/IcuText.h"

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

} // namespace

std::size_t graphemeCount(std::string_view text)
{
    if (text.empty()) {
        return 0;
    }
    // Break positions are 32-bit; no text shown to a person comes near that.
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
        text = text.substr(0, static_cast<std::size_t>(INT32_MAX));
    }
    icu::BreakIterator* breaks = characterBreaks();
    if (!breaks) {
        return codePointCount(text);
    }
    UErrorCode status = U_ZERO_ERROR;
    // UText reads the UTF-8 in place (64-bit lengths) and yields U+FFFD for
    // each ill-formed sequence.
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        utext_close(utext);
        return codePointCount(text);
    }
    breaks->setText(utext, status);
    std::size_t count = 0;
    if (U_SUCCESS(status)) {
        for (int32_t boundary = breaks->next(); boundary != icu::BreakIterator::DONE;
             boundary = breaks->next()) {
            ++count;
        }
    }
    // Detach the iterator from the text before the text goes away.
    static const icu::UnicodeString nothing;
    breaks->setText(nothing);
    utext_close(utext);
    return U_SUCCESS(status) ? count : codePointCount(text);
}

} // namespace korvane
