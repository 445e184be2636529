#include "support/ListText.h"

#include "support/internal/IcuText.h"

#include <climits>
#include <memory>
#include <unicode/listformatter.h>
#include <vector>

namespace korvane::ListText {

namespace {

icu::ListFormatter* formatter(const TextLocale& locale, UListFormatterType type)
{
    thread_local internal::PerThreadCache<std::unique_ptr<icu::ListFormatter>> andCache;
    thread_local internal::PerThreadCache<std::unique_ptr<icu::ListFormatter>> orCache;
    auto& cache = type == ULISTFMT_TYPE_OR ? orCache : andCache;
    return cache
        .lookup(
            locale.localeIdentifier,
            [&] {
                UErrorCode status = U_ZERO_ERROR;
                std::unique_ptr<icu::ListFormatter> made(icu::ListFormatter::createInstance(
                    internal::icuLocale(locale), type, ULISTFMT_WIDTH_WIDE, status));
                return U_SUCCESS(status) ? std::move(made) : nullptr;
            })
        .get();
}

// The plain English form, for when ICU cannot give the locale's.
std::string plainList(std::span<const std::string> names, std::string_view word)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            text += i + 1 == names.size()
                        ? (names.size() == 2 ? " " : ", ") + std::string(word) + " "
                        : ", ";
        }
        text += internal::utf8FromUnicode(internal::unicodeFromUtf8(names[i]));
    }
    return text;
}

std::string joined(std::span<const std::string> names, const TextLocale& locale,
                   UListFormatterType type)
{
    const std::string_view word = type == ULISTFMT_TYPE_OR ? "or" : "and";
    if (names.empty()) {
        return {};
    }
    icu::ListFormatter* list = formatter(locale, type);
    if (!list || names.size() > static_cast<std::size_t>(INT32_MAX)) {
        return plainList(names, word);
    }
    std::vector<icu::UnicodeString> items;
    items.reserve(names.size());
    for (const auto& name : names) {
        items.push_back(internal::unicodeFromUtf8(name));
    }
    icu::UnicodeString text;
    UErrorCode status = U_ZERO_ERROR;
    list->format(items.data(), static_cast<int32_t>(items.size()), text, status);
    return U_SUCCESS(status) ? internal::utf8FromUnicode(text) : plainList(names, word);
}

} // namespace

std::string conjunction(std::span<const std::string> names, const TextLocale& locale)
{
    return joined(names, locale, ULISTFMT_TYPE_AND);
}

std::string disjunction(std::span<const std::string> names, const TextLocale& locale)
{
    return joined(names, locale, ULISTFMT_TYPE_OR);
}

} // namespace korvane::ListText
