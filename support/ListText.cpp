#include "support/ListText.h"

#include "support/internal/IcuText.h"

#include <climits>
#include <memory>
#include <unicode/listformatter.h>
#include <vector>

namespace korvane::ListText {

namespace {

icu::ListFormatter* formatter(const TextLocale& locale)
{
    thread_local internal::PerThreadCache<std::unique_ptr<icu::ListFormatter>> cache;
    return cache
        .lookup(
            locale.localeIdentifier,
            [&] {
                UErrorCode status = U_ZERO_ERROR;
                std::unique_ptr<icu::ListFormatter> made(icu::ListFormatter::createInstance(
                    internal::icuLocale(locale), ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_WIDE, status));
                return U_SUCCESS(status) ? std::move(made) : nullptr;
            })
        .get();
}

// The plain English form, for when ICU cannot give the locale's.
std::string plainList(std::span<const std::string> names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            text += i + 1 == names.size() ? (names.size() == 2 ? " and " : ", and ") : ", ";
        }
        text += internal::utf8FromUnicode(internal::unicodeFromUtf8(names[i]));
    }
    return text;
}

} // namespace

std::string conjunction(std::span<const std::string> names, const TextLocale& locale)
{
    if (names.empty()) {
        return {};
    }
    icu::ListFormatter* list = formatter(locale);
    if (!list || names.size() > static_cast<std::size_t>(INT32_MAX)) {
        return plainList(names);
    }
    std::vector<icu::UnicodeString> items;
    items.reserve(names.size());
    for (const auto& name : names) {
        items.push_back(internal::unicodeFromUtf8(name));
    }
    icu::UnicodeString joined;
    UErrorCode status = U_ZERO_ERROR;
    list->format(items.data(), static_cast<int32_t>(items.size()), joined, status);
    return U_SUCCESS(status) ? internal::utf8FromUnicode(joined) : plainList(names);
}

} // namespace korvane::ListText
