#include "platform/internal/XmlPropertyList.h"

#include "support/LosslessText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

namespace korvane::platform::internal {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// `text` without the XML white space around it.
std::string_view trimmedSpace(std::string_view text)
{
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool isNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':' || c == '.' || c == '-';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A character XML allows in a document: no NUL, no other C0 control but tab,
// line feed and carriage return, no surrogate, nothing past U+10FFFF.
bool isDocumentCharacter(std::uint32_t codePoint)
{
    return codePoint == 0x9 || codePoint == 0xA || codePoint == 0xD ||
           (codePoint >= 0x20 && codePoint <= 0xD7FF) ||
           (codePoint >= 0xE000 && codePoint <= 0xFFFD) ||
           (codePoint >= 0x10000 && codePoint <= 0x10FFFF);
}

// The whole text as an integer: see the header for the form and range.
std::optional<std::int64_t> integerFrom(std::string_view text)
{
    const bool negative = text.starts_with('-');
    if (negative) {
        text.remove_prefix(1);
    }
    int base = 10;
    if (!negative && (text.starts_with("0x") || text.starts_with("0X"))) {
        base = 16;
        text.remove_prefix(2);
    }
    // from_chars takes no sign or white space of its own, so "+1", "--1",
    // "-0x1" and "0x 1" are refused here.
    std::uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    constexpr std::uint64_t smallestMagnitude = std::uint64_t{1} << 63;
    if (negative) {
        if (magnitude > smallestMagnitude) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(std::uint64_t{0} - magnitude);
    }
    // Above the signed range: the same 64 bits, as a binary list holds them.
    return static_cast<std::int64_t>(magnitude);
}

// The whole text as a finite real in plain decimal form.
std::optional<double> realFrom(std::string_view text)
{
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) {
            return std::nullopt;
        }
    }
    // The form is checked here because from_chars also reads "inf", "nan"
    // and hexadecimal forms.
    std::size_t i = text.starts_with('-') ? 1 : 0;
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return std::nullopt;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        std::size_t exponentDigits = 0;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return std::nullopt;
        }
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
std::int64_t daysSince1970(std::int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

unsigned daysInMonth(std::int64_t year, unsigned month)
{
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// "YYYY-MM-DDThh:mm:ssZ" naming a moment that exists.
std::optional<Date> dateFrom(std::string_view text)
{
    constexpr std::string_view form = "0000-00-00T00:00:00Z";
    if (text.size() != form.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < form.size(); ++i) {
        if (form[i] == '0' ? !isDigit(text[i]) : text[i] != form[i]) {
            return std::nullopt;
        }
    }
    const auto number = [&](std::size_t position, std::size_t length) {
        unsigned value = 0;
        for (std::size_t i = position; i < position + length; ++i) {
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
        }
        return value;
    };
    const std::int64_t year = number(0, 4);
    const unsigned month = number(5, 2);
    const unsigned day = number(8, 2);
    const unsigned hour = number(11, 2);
    const unsigned minute = number(14, 2);
    const unsigned second = number(17, 2);
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59) {
        return std::nullopt;
    }
    const std::int64_t seconds =
        daysSince1970(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return Date::fromSecondsSince1970(static_cast<double>(seconds));
}

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

// The bytes of base64 text: white space is skipped, "=" may only end it, and
// the characters must make whole bytes (with or without the padding).
std::optional<std::string> dataFrom(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int bitCount = 0;
    std::size_t characters = 0;
    std::size_t padding = 0;
    for (const char c : text) {
        if (isSpace(c)) {
            continue;
        }
        if (c == '=') {
            ++padding;
            continue;
        }
        const int value = base64Value(c);
        if (value < 0 || padding > 0) {
            return std::nullopt;
        }
        ++characters;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes.push_back(static_cast<char>((bits >> bitCount) & 0xFF));
        }
    }
    if (characters % 4 == 1 || padding > 2 || (padding > 0 && (characters + padding) % 4 != 0)) {
        return std::nullopt;
    }
    // An encoder sets the bits past the last whole byte to zero; other bits
    // there name no bytes.
    if ((bits & ((1u << bitCount) - 1)) != 0) {
        return std::nullopt;
    }
    return bytes;
}

// A recursive-descent reader of one document. Recursion is bounded by the
// nesting limit, which is checked before each array or dictionary is entered.
class Reader {
public:
    Reader(std::string_view bytes, std::size_t maximumDepth)
        : m_bytes(bytes)
        , m_maximumDepth(maximumDepth)
    {
    }

    std::optional<PropertyListValue> document()
    {
        // The document is UTF-8 as a whole: a byte that is not would reach
        // a text or a key as no character at all.
        if (m_bytes.find('\0') != std::string_view::npos || !isValidUtf8(m_bytes)) {
            return std::nullopt;
        }
        if (m_bytes.starts_with("\xEF\xBB\xBF")) {
            m_position = 3;
        }
        if (!skipMarkup(true)) {
            return std::nullopt;
        }
        auto root = tag();
        if (!root || root->closing) {
            return std::nullopt;
        }
        std::optional<PropertyListValue> result;
        if (root->name == "plist") {
            if (root->empty || !skipMarkup(false)) {
                return std::nullopt;
            }
            const auto inner = tag();
            if (!inner || !(result = value(*inner, 0)) || !skipMarkup(false)) {
                return std::nullopt;
            }
            const auto close = tag();
            if (!close || !close->closing || close->name != "plist") {
                return std::nullopt;
            }
        } else if (!(result = value(*root, 0))) {
            return std::nullopt;
        }
        if (!skipMarkup(false) || m_position != m_bytes.size()) {
            return std::nullopt;
        }
        return result;
    }

private:
    struct Tag {
        std::string_view name;
        bool closing = false; // </name>
        bool empty = false;   // <name/>
    };

    bool startsWith(std::string_view prefix) const
    {
        return m_bytes.substr(m_position).starts_with(prefix);
    }

    // Moves past `terminator`; false when the text ends first.
    bool skipPast(std::string_view terminator)
    {
        const std::size_t found = m_bytes.find(terminator, m_position);
        if (found == std::string_view::npos) {
            return false;
        }
        m_position = found + terminator.size();
        return true;
    }

    // Skips white space, comments and processing instructions, and when
    // `declarations` is set the document type too; stops before anything
    // else. False for one that is not closed.
    bool skipMarkup(bool declarations)
    {
        for (;;) {
            while (m_position < m_bytes.size() && isSpace(m_bytes[m_position])) {
                ++m_position;
            }
            if (startsWith("<!--")) {
                m_position += 4;
                if (!skipPast("-->")) {
                    return false;
                }
            } else if (startsWith("<?")) {
                if (!skipPast("?>")) {
                    return false;
                }
            } else if (declarations && startsWith("<!DOCTYPE")) {
                if (!skipDocumentType()) {
                    return false;
                }
            } else {
                return true;
            }
        }
    }

    // Past the document type's closing ">", which may follow an internal
    // subset in brackets and quoted identifiers that hold ">" themselves.
    bool skipDocumentType()
    {
        int brackets = 0;
        for (std::size_t i = m_position; i < m_bytes.size(); ++i) {
            const char c = m_bytes[i];
            if (c == '"' || c == '\'') {
                const std::size_t close = m_bytes.find(c, i + 1);
                if (close == std::string_view::npos) {
                    return false;
                }
                i = close;
            } else if (c == '[') {
                ++brackets;
            } else if (c == ']') {
                --brackets;
            } else if (c == '>' && brackets <= 0) {
                m_position = i + 1;
                return true;
            }
        }
        return false;
    }

    // The tag at the position, attributes read past and ignored.
    std::optional<Tag> tag()
    {
        if (!startsWith("<")) {
            return std::nullopt;
        }
        ++m_position;
        Tag read;
        if (startsWith("/")) {
            read.closing = true;
            ++m_position;
        }
        const std::size_t nameStart = m_position;
        while (m_position < m_bytes.size() && isNameCharacter(m_bytes[m_position])) {
            ++m_position;
        }
        read.name = m_bytes.substr(nameStart, m_position - nameStart);
        if (read.name.empty()) {
            return std::nullopt;
        }
        for (;;) {
            const std::size_t before = m_position;
            while (m_position < m_bytes.size() && isSpace(m_bytes[m_position])) {
                ++m_position;
            }
            if (startsWith(">")) {
                ++m_position;
                return read;
            }
            if (!read.closing && startsWith("/>")) {
                m_position += 2;
                read.empty = true;
                return read;
            }
            // An attribute: name="value" or name='value', after white space.
            if (read.closing || before == m_position) {
                return std::nullopt;
            }
            const std::size_t attributeStart = m_position;
            while (m_position < m_bytes.size() && isNameCharacter(m_bytes[m_position])) {
                ++m_position;
            }
            if (m_position == attributeStart) {
                return std::nullopt;
            }
            while (m_position < m_bytes.size() && isSpace(m_bytes[m_position])) {
                ++m_position;
            }
            if (!startsWith("=")) {
                return std::nullopt;
            }
            ++m_position;
            while (m_position < m_bytes.size() && isSpace(m_bytes[m_position])) {
                ++m_position;
            }
            if (m_position >= m_bytes.size() ||
                (m_bytes[m_position] != '"' && m_bytes[m_position] != '\'')) {
                return std::nullopt;
            }
            const std::size_t close = m_bytes.find(m_bytes[m_position], m_position + 1);
            if (close == std::string_view::npos) {
                return std::nullopt;
            }
            m_position = close + 1;
        }
    }

    // The character or entity reference at the position ("&...;") appended.
    bool reference(std::string& text)
    {
        const std::size_t end = m_bytes.find(';', m_position);
        if (end == std::string_view::npos || end - m_position > 12) {
            return false;
        }
        const std::string_view name = m_bytes.substr(m_position + 1, end - m_position - 1);
        m_position = end + 1;
        if (name == "amp") {
            text += '&';
        } else if (name == "lt") {
            text += '<';
        } else if (name == "gt") {
            text += '>';
        } else if (name == "quot") {
            text += '"';
        } else if (name == "apos") {
            text += '\'';
        } else if (name.starts_with('#')) {
            const bool hexadecimal = name.starts_with("#x");
            const std::string_view digits = name.substr(hexadecimal ? 2 : 1);
            std::uint32_t codePoint = 0;
            const auto [last, error] = std::from_chars(digits.data(), digits.data() + digits.size(),
                                                       codePoint, hexadecimal ? 16 : 10);
            if (digits.empty() || error != std::errc() || last != digits.data() + digits.size() ||
                !isDocumentCharacter(codePoint)) {
                return false;
            }
            appendUtf8(text, codePoint);
        } else {
            return false;
        }
        return true;
    }

    // The text of an element up to its closing tag `</name>`: references
    // decoded, CDATA sections taken as they stand, comments and processing
    // instructions left out. None for an element inside, or a closing tag
    // of another name.
    std::optional<std::string> text(std::string_view name)
    {
        std::string collected;
        for (;;) {
            const std::size_t special = m_bytes.find_first_of("<&", m_position);
            if (special == std::string_view::npos) {
                return std::nullopt;
            }
            collected.append(m_bytes.substr(m_position, special - m_position));
            m_position = special;
            if (m_bytes[special] == '&') {
                if (!reference(collected)) {
                    return std::nullopt;
                }
            } else if (startsWith("<![CDATA[")) {
                const std::size_t start = m_position + 9;
                const std::size_t close = m_bytes.find("]]>", start);
                if (close == std::string_view::npos) {
                    return std::nullopt;
                }
                collected.append(m_bytes.substr(start, close - start));
                m_position = close + 3;
            } else if (startsWith("<!--")) {
                m_position += 4;
                if (!skipPast("-->")) {
                    return std::nullopt;
                }
            } else if (startsWith("<?")) {
                if (!skipPast("?>")) {
                    return std::nullopt;
                }
            } else {
                const auto close = tag();
                if (!close || !close->closing || close->name != name) {
                    return std::nullopt;
                }
                return collected;
            }
        }
    }

    // The entries of an opened <dict> up to its closing tag.
    std::optional<PropertyListValue> dictionary(std::size_t depth)
    {
        PropertyListValue::Dictionary entries;
        for (;;) {
            if (!skipMarkup(false)) {
                return std::nullopt;
            }
            const auto keyTag = tag();
            if (!keyTag) {
                return std::nullopt;
            }
            if (keyTag->closing) {
                if (keyTag->name != "dict") {
                    return std::nullopt;
                }
                return PropertyListValue::dictionary(std::move(entries));
            }
            if (keyTag->name != "key") {
                return std::nullopt;
            }
            std::optional<std::string> key =
                keyTag->empty ? std::optional<std::string>(std::string()) : text("key");
            if (!key || !skipMarkup(false)) {
                return std::nullopt;
            }
            const auto valueTag = tag();
            if (!valueTag) {
                return std::nullopt;
            }
            auto entry = value(*valueTag, depth);
            if (!entry) {
                return std::nullopt;
            }
            // A repeated key: the later value wins.
            entries.insert_or_assign(std::move(*key), std::move(*entry));
        }
    }

    // The elements of an opened <array> up to its closing tag.
    std::optional<PropertyListValue> array(std::size_t depth)
    {
        PropertyListValue::Array elements;
        for (;;) {
            if (!skipMarkup(false)) {
                return std::nullopt;
            }
            const auto elementTag = tag();
            if (!elementTag) {
                return std::nullopt;
            }
            if (elementTag->closing) {
                if (elementTag->name != "array") {
                    return std::nullopt;
                }
                return PropertyListValue::array(std::move(elements));
            }
            auto element = value(*elementTag, depth);
            if (!element) {
                return std::nullopt;
            }
            elements.push_back(std::move(*element));
        }
    }

    // The value the opened tag `open` starts, inside `depth` arrays and
    // dictionaries.
    std::optional<PropertyListValue> value(const Tag& open, std::size_t depth)
    {
        if (open.closing) {
            return std::nullopt;
        }
        const std::string_view name = open.name;
        if (name == "dict" || name == "array") {
            if (depth >= m_maximumDepth) {
                return std::nullopt;
            }
            if (open.empty) {
                return name == "dict" ? PropertyListValue::dictionary({})
                                      : PropertyListValue::array({});
            }
            return name == "dict" ? dictionary(depth + 1) : array(depth + 1);
        }
        if (name != "string" && name != "integer" && name != "real" && name != "date" &&
            name != "data" && name != "true" && name != "false") {
            return std::nullopt;
        }
        std::optional<std::string> content =
            open.empty ? std::optional<std::string>(std::string()) : text(name);
        if (!content) {
            return std::nullopt;
        }
        if (name == "string") {
            return PropertyListValue::string(std::move(*content));
        }
        if (name == "true" || name == "false") {
            // An empty element in either spelling: text between the tags is
            // no boolean.
            if (!content->empty()) {
                return std::nullopt;
            }
            return PropertyListValue::boolean(name == "true");
        }
        if (name == "integer") {
            const auto number = integerFrom(trimmedSpace(*content));
            return number ? std::optional(PropertyListValue::integer(*number)) : std::nullopt;
        }
        if (name == "real") {
            const auto number = realFrom(trimmedSpace(*content));
            return number ? std::optional(PropertyListValue::real(*number)) : std::nullopt;
        }
        if (name == "date") {
            const auto date = dateFrom(trimmedSpace(*content));
            return date ? std::optional(PropertyListValue::date(*date)) : std::nullopt;
        }
        auto bytes = dataFrom(*content);
        return bytes ? std::optional(PropertyListValue::data(std::move(*bytes))) : std::nullopt;
    }

    std::string_view m_bytes;
    std::size_t m_maximumDepth;
    std::size_t m_position = 0;
};

} // namespace

std::optional<PropertyListValue> parseXmlPropertyList(std::string_view bytes,
                                                      std::size_t maximumDepth)
{
    return Reader(bytes, maximumDepth).document();
}

} // namespace korvane::platform::internal
