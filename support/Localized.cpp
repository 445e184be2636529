#include "support/Localized.h"

#include "support/internal/IcuText.h"

#include <atomic>
#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>
#include <vector>

namespace korvane {

namespace {

// Never destroyed: a worker may still look a text up while the process ends,
// after its statics were destroyed.
std::atomic<std::shared_ptr<const TextCatalogue>>& catalogueSlot()
{
    static auto* const slot = new std::atomic<std::shared_ptr<const TextCatalogue>>;
    return *slot;
}

std::atomic<std::shared_ptr<const TextCatalogue>>& wordingSlot()
{
    static auto* const slot = new std::atomic<std::shared_ptr<const TextCatalogue>>;
    return *slot;
}

// The entry for `key` and the catalogue that holds it (kept alive with it):
// the translator catalogue first, then the wording.
struct FoundText {
    std::shared_ptr<const TextCatalogue> catalogue;
    const TextCatalogue::Entry* entry = nullptr;
};

FoundText findText(std::string_view table, std::string_view key)
{
    for (auto* slot : {&catalogueSlot(), &wordingSlot()}) {
        if (auto catalogue = slot->load()) {
            if (const auto* entry = catalogue->find(table, key)) {
                return {std::move(catalogue), entry};
            }
        }
    }
    return {};
}

std::string argumentText(const TextArgument& argument)
{
    if (const auto* text = std::get_if<std::string>(&argument)) {
        return *text;
    }
    return std::to_string(std::get<std::int64_t>(argument));
}

// The plural rules of `languageCode`, or none when ICU cannot give them.
std::unique_ptr<icu::PluralRules> makePluralRules(const std::string& languageCode)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::PluralRules> rules(
        icu::PluralRules::forLocale(icu::Locale(languageCode.c_str()), status));
    return U_SUCCESS(status) ? std::move(rules) : nullptr;
}

// The ICU plural category of `count` in `languageCode`. Plural rules are
// costly to build, so each thread keeps those of the languages in use.
std::string pluralCategory(const std::string& languageCode, std::int64_t count)
{
    thread_local internal::PerThreadCache<std::unique_ptr<icu::PluralRules>> cache;
    const auto& rules = cache.lookup(languageCode, [&] { return makePluralRules(languageCode); });
    if (!rules) {
        return count == 1 ? "one" : "other";
    }
    std::string category;
    rules->select(static_cast<double>(count)).toUTF8String(category);
    return category;
}

} // namespace

std::string formatText(std::string_view pattern, std::span<const TextArgument> args)
{
    std::string out;
    out.reserve(pattern.size() + 16);
    std::size_t next = 0;
    for (std::size_t pos = 0; pos < pattern.size();) {
        if (pattern[pos] != '%') {
            out += pattern[pos++];
            continue;
        }
        if (pattern.substr(pos, 2) == "%%") {
            out += '%';
            pos += 2;
            continue;
        }
        // Optional position: %N$
        std::size_t cursor = pos + 1;
        std::optional<std::size_t> position;
        std::size_t digitsEnd = cursor;
        while (digitsEnd < pattern.size() && pattern[digitsEnd] >= '0' &&
               pattern[digitsEnd] <= '9') {
            ++digitsEnd;
        }
        if (digitsEnd > cursor && digitsEnd < pattern.size() && pattern[digitsEnd] == '$') {
            // A translation may carry any digits here; a position past every
            // argument keeps its placeholder instead of overflowing.
            std::size_t value = 0;
            for (std::size_t i = cursor; i < digitsEnd; ++i) {
                if (value <= 100'000) {
                    value = value * 10 + static_cast<std::size_t>(pattern[i] - '0');
                }
            }
            position = value;
            cursor = digitsEnd + 1;
        }
        std::size_t length = 0;
        const std::string_view rest = pattern.substr(cursor);
        for (std::string_view spec : {"@", "lld", "ld", "d"}) {
            if (rest.starts_with(spec)) {
                length = spec.size();
                break;
            }
        }
        if (length == 0) {
            out += pattern[pos++];
            continue;
        }
        const std::size_t index = position ? *position - 1 : next++;
        if (position && *position == 0) {
            out.append(pattern.substr(pos, cursor + length - pos));
        } else if (index < args.size()) {
            out += argumentText(args[index]);
        } else {
            out.append(pattern.substr(pos, cursor + length - pos));
        }
        pos = cursor + length;
    }
    return out;
}

TextCatalogue::TextCatalogue(std::string languageCode,
                             std::map<std::string, std::map<std::string, Entry>> tables)
    : m_languageCode(std::move(languageCode))
    , m_tables(tables.begin(), tables.end())
{
}

std::expected<TextCatalogue, DecodingError> TextCatalogue::fromJsonText(std::string languageCode,
                                                                        std::string_view text)
{
    auto json = parseJsonText(text);
    if (!json) {
        return std::unexpected(json.error());
    }
    try {
        JsonDecoder root(*json);
        std::map<std::string, std::map<std::string, Entry>> tables;
        for (const auto& [tableName, tableJson] : root.object()) {
            JsonDecoder table = root[tableName];
            auto& entries = tables[tableName];
            for (const auto& [key, value] : table.object()) {
                JsonDecoder entry = table[key];
                if (value.is_string()) {
                    entries[key] = Entry{entry.decode<std::string>(), {}};
                } else {
                    auto forms = entry.decode<std::map<std::string, std::string>>();
                    if (!forms.contains("other")) {
                        entry.fail(DecodingError::Kind::keyNotFound,
                                   "A plural entry needs the form \"other\".");
                    }
                    entries[key] = Entry{forms["other"], std::move(forms)};
                }
            }
        }
        return TextCatalogue(std::move(languageCode), std::move(tables));
    } catch (const JsonDecodingException& e) {
        return std::unexpected(e.error());
    }
}

const TextCatalogue::Entry* TextCatalogue::find(std::string_view table, std::string_view key) const
{
    const auto tableIt = m_tables.find(table);
    if (tableIt == m_tables.end()) {
        return nullptr;
    }
    const auto entryIt = tableIt->second.find(std::string(key));
    return entryIt == tableIt->second.end() ? nullptr : &entryIt->second;
}

void installTextCatalogue(std::shared_ptr<const TextCatalogue> catalogue)
{
    catalogueSlot().store(std::move(catalogue));
}

std::shared_ptr<const TextCatalogue> installedTextCatalogue()
{
    return catalogueSlot().load();
}

void installTextWording(std::shared_ptr<const TextCatalogue> wording)
{
    wordingSlot().store(std::move(wording));
}

std::shared_ptr<const TextCatalogue> installedTextWording()
{
    return wordingSlot().load();
}

std::optional<std::string> catalogueText(std::string_view table, std::string_view key)
{
    const FoundText found = findText(table, key);
    if (!found.entry) {
        return std::nullopt;
    }
    return found.entry->text;
}

std::string textLanguageCode()
{
    const auto catalogue = installedTextCatalogue();
    return catalogue ? catalogue->languageCode() : std::string("en");
}

std::string localizedInTable(std::string_view table, std::string_view text)
{
    return catalogueText(table, text).value_or(std::string(text));
}

std::string localized(std::string_view text, std::string_view /*comment*/)
{
    return localizedInTable(defaultTextTable, text);
}

std::string localized(std::string_view pattern, std::string_view comment,
                      std::initializer_list<TextArgument> arguments)
{
    return formatText(localized(pattern, comment), arguments);
}

std::string localizedWithKey(std::string_view key, std::string_view englishPattern,
                             std::string_view /*comment*/,
                             std::initializer_list<TextArgument> arguments)
{
    // A translator keys the text by its dotted name; the wording, being
    // English, by the design's English pattern.
    if (const auto catalogue = installedTextCatalogue()) {
        if (const TextCatalogue::Entry* entry = catalogue->find(defaultTextTable, key)) {
            return formatText(entry->text, arguments);
        }
    }
    if (const auto wording = installedTextWording()) {
        if (const TextCatalogue::Entry* entry = wording->find(defaultTextTable, englishPattern)) {
            return formatText(entry->text, arguments);
        }
    }
    return formatText(englishPattern, arguments);
}

std::string localizedPlural(std::string_view one, std::string_view other, std::int64_t count,
                            std::string_view /*comment*/,
                            std::initializer_list<TextArgument> arguments)
{
    std::vector<TextArgument> all{TextArgument(count)};
    all.insert(all.end(), arguments.begin(), arguments.end());

    std::string pattern;
    const FoundText found = findText(defaultTextTable, other);
    if (found.entry) {
        const auto category = pluralCategory(found.catalogue->languageCode(), count);
        const auto form = found.entry->plural.find(category);
        pattern = form != found.entry->plural.end() ? form->second : found.entry->text;
    } else {
        pattern = std::string(count == 1 ? one : other);
    }

    return formatText(pattern, all);
}

} // namespace korvane
