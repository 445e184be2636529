#pragma once

// Conversions between the kit's UTF-8 texts and ICU's, shared by the text
// helpers of this area.

#include "support/TextLocale.h"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace korvane::internal {

// `text` as UTF-16; each ill-formed UTF-8 sequence becomes U+FFFD.
icu::UnicodeString unicodeFromUtf8(std::string_view text);
std::string utf8FromUnicode(const icu::UnicodeString& text);

// The ICU locale of `locale`: identifiers in ICU form ("de_CH") and language
// tags ("de-CH") both work.
icu::Locale icuLocale(const TextLocale& locale);

// A small per-thread cache of ICU objects that are costly to build and not
// documented as safe to share between threads. Entries are few (one per locale
// and kind in use); it is emptied when it grows past a bound, never evicting
// an entry that is in use since callers use the result before the next lookup.
template <class Value> class PerThreadCache {
public:
    template <class Make> Value& lookup(const std::string& key, Make&& make)
    {
        if (auto it = m_entries.find(key); it != m_entries.end()) {
            return it->second;
        }
        if (m_entries.size() >= maxEntries) {
            m_entries.clear();
        }
        return m_entries.emplace(key, make()).first->second;
    }

private:
    static constexpr std::size_t maxEntries = 32;
    std::map<std::string, Value> m_entries;
};

} // namespace korvane::internal
