#include "store/internal/CanonicalMeasurement.h"

#include "recipes/RenamedRecipes.h"
#include "support/LosslessText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <span>
#include <vector>

namespace korvane::internal {

namespace {

class Cursor {
public:
    explicit Cursor(std::string_view text)
        : m_text(text)
    {
    }

    bool atEnd() const { return m_position == m_text.size(); }

    bool take(char expected)
    {
        if (m_position < m_text.size() && m_text[m_position] == expected) {
            ++m_position;
            return true;
        }
        return false;
    }

    // A string without escapes or control characters, valid UTF-8: its own
    // lossless form. None for anything else.
    std::optional<std::string_view> plainString()
    {
        if (!take('"')) {
            return std::nullopt;
        }
        const std::size_t start = m_position;
        while (m_position < m_text.size()) {
            const auto byte = static_cast<unsigned char>(m_text[m_position]);
            if (byte == '"') {
                const std::string_view value = m_text.substr(start, m_position - start);
                ++m_position;
                if (!isValidUtf8(value)) {
                    return std::nullopt;
                }
                return value;
            }
            if (byte == '\\' || byte < 0x20) {
                return std::nullopt;
            }
            ++m_position;
        }
        return std::nullopt;
    }

    // An integer of plain digits without a leading zero (other than "0"),
    // within signed 64 bits: a byte count as the encoder writes it.
    std::optional<std::int64_t> byteCount()
    {
        const char* begin = m_text.data() + m_position;
        const char* end = m_text.data() + m_text.size();
        if (begin == end || *begin < '0' || *begin > '9') {
            return std::nullopt;
        }
        std::int64_t value = 0;
        const auto [stop, error] = std::from_chars(begin, end, value);
        if (error != std::errc() || (*begin == '0' && stop - begin > 1)) {
            return std::nullopt;
        }
        // A fraction or exponent makes it another number.
        if (stop != end && (*stop == '.' || *stop == 'e' || *stop == 'E')) {
            return std::nullopt;
        }
        m_position += static_cast<std::size_t>(stop - begin);
        return value;
    }

    std::optional<bool> boolean()
    {
        const std::string_view rest = m_text.substr(m_position);
        if (rest.starts_with("true")) {
            m_position += 4;
            return true;
        }
        if (rest.starts_with("false")) {
            m_position += 5;
            return false;
        }
        return std::nullopt;
    }

private:
    std::string_view m_text;
    std::size_t m_position = 0;
};

} // namespace

std::optional<RuleMeasurement> readCanonicalMeasurement(std::string_view json, SharedTextPool* pool)
{
    const auto shared = [pool](std::string_view text) {
        return pool ? pool->intern(text) : SharedText(text);
    };
    enum Field : unsigned {
        allocatedBytes = 1u << 0,
        category = 1u << 1,
        cloudOnlyBytes = 1u << 2,
        isCarriedForward = 1u << 3,
        itemCount = 1u << 4,
        logicalBytes = 1u << 5,
        ownerID = 1u << 6,
        ownerName = 1u << 7,
        ruleID = 1u << 8,
        subjects = 1u << 9,
    };
    constexpr unsigned required = allocatedBytes | category | isCarriedForward | itemCount |
                                  logicalBytes | ownerID | ownerName | ruleID | subjects;

    RuleMeasurement measurement;
    unsigned seen = 0;
    Cursor cursor(json);
    if (!cursor.take('{')) {
        return std::nullopt;
    }
    do {
        const auto key = cursor.plainString();
        if (!key || !cursor.take(':')) {
            return std::nullopt;
        }
        Field field = allocatedBytes;
        bool read = false;
        if (*key == "allocatedBytes" || *key == "logicalBytes" || *key == "itemCount" ||
            *key == "cloudOnlyBytes") {
            field = *key == "allocatedBytes" ? allocatedBytes
                    : *key == "logicalBytes" ? logicalBytes
                    : *key == "itemCount"    ? itemCount
                                             : cloudOnlyBytes;
            if (const auto count = cursor.byteCount()) {
                read = true;
                switch (field) {
                case allocatedBytes:
                    measurement.allocatedBytes = *count;
                    break;
                case logicalBytes:
                    measurement.logicalBytes = *count;
                    break;
                case itemCount:
                    measurement.itemCount = *count;
                    break;
                default:
                    measurement.cloudOnlyBytes = *count;
                    break;
                }
            }
        } else if (*key == "ruleID" || *key == "ownerID" || *key == "ownerName") {
            field = *key == "ruleID" ? ruleID : *key == "ownerID" ? ownerID : ownerName;
            if (const auto text = cursor.plainString()) {
                read = true;
                (field == ruleID    ? measurement.ruleID
                 : field == ownerID ? measurement.ownerID
                                    : measurement.ownerName) =
                    shared(field == ruleID ? RenamedRecipes::currentID(*text) : *text);
            }
        } else if (*key == "category") {
            field = category;
            if (const auto text = cursor.plainString()) {
                if (const auto value = enumFromRawValue<StorageCategory>(*text)) {
                    read = true;
                    measurement.category = *value;
                }
            }
        } else if (*key == "isCarriedForward") {
            field = isCarriedForward;
            if (const auto value = cursor.boolean()) {
                read = true;
                measurement.isCarriedForward = *value;
            }
        } else if (*key == "subjects") {
            field = subjects;
            if (cursor.take('[')) {
                read = true;
                if (!cursor.take(']')) {
                    // Gathered as views first: a pool finds the list it
                    // already holds from them without copying anything, and
                    // a new list is allocated once, at its size.
                    std::array<std::string_view, 8> few;
                    std::vector<std::string_view> many;
                    std::size_t count = 0;
                    do {
                        const auto text = cursor.plainString();
                        if (!text) {
                            return std::nullopt;
                        }
                        if (count < few.size()) {
                            few[count] = *text;
                        } else {
                            if (many.empty()) {
                                many.assign(few.begin(), few.end());
                            }
                            many.push_back(*text);
                        }
                        ++count;
                    } while (cursor.take(','));
                    if (!cursor.take(']')) {
                        return std::nullopt;
                    }
                    const std::span<const std::string_view> texts =
                        many.empty() ? std::span<const std::string_view>(few.data(), count)
                                     : std::span<const std::string_view>(many);
                    measurement.subjects = pool ? pool->internList(texts)
                                                : SharedTextList(texts.begin(), texts.end());
                }
            }
        } else {
            return std::nullopt; // a key this reader does not know
        }
        if (!read || (seen & field) != 0) {
            return std::nullopt;
        }
        seen |= field;
    } while (cursor.take(','));

    if (!cursor.take('}') || !cursor.atEnd() || (seen & required) != required) {
        return std::nullopt;
    }
    return measurement;
}

std::expected<RuleMeasurement, DecodingError> decodeMeasurement(std::string_view json,
                                                                SharedTextPool* pool)
{
    if (auto measurement = readCanonicalMeasurement(json, pool)) {
        return std::move(*measurement);
    }
    auto measurement = decodeJsonText<RuleMeasurement>(json);
    if (measurement && pool) {
        for (SharedText* text :
             {&measurement->ruleID, &measurement->ownerID, &measurement->ownerName}) {
            *text = pool->intern(text->str());
        }
        const std::vector<std::string_view> subjects(measurement->subjects.begin(),
                                                     measurement->subjects.end());
        measurement->subjects = pool->internList(subjects);
    }
    return measurement;
}

} // namespace korvane::internal
