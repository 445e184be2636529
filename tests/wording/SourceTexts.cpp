/*
 * Finds calls to a fixed table of functions in C++ source text and collects the string literals
 * passed as their text arguments, decoded. The search is textual: each table name is looked for
 * through the whole source, and a small cursor class then walks the call's arguments from the
 * opening parenthesis. An argument counts only if it consists of nothing but literals; other
 * arguments are stepped over to reach later ones. Results gather per function and are put in line
 * order at the end.
 */
#include "SourceTexts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>

namespace korvane::wording_test {

namespace {

// Which arguments of each function are design texts.
struct TextFunction {
    std::string_view name;
    // Positions count from 0, so {1, 2} means the second and third arguments.
    std::array<int, 2> textArguments; // -1: none
};

// The text functions, and the small wrappers that take a literal pattern and
// pass it on to one of them: the helper's error sentences, the free-space
// line's pattern and the diagnostic report's permission lines, which are shown
// like any other text.
constexpr TextFunction textFunctions[] = {
    {"localized", {0, -1}},       {"localizedText", {0, -1}},   {"localizedCount", {0, -1}},
    {"localizedPlural", {0, 1}},  {"localizedWithKey", {1, -1}}, {"bundleSentence", {0, -1}},
    {"rootSentence", {1, 2}},     {"sublineWith", {2, -1}},      {"permissionLine", {0, -1}},
};

bool isIdentifierCharacter(char c)
{
    // The cast matters: isalnum is undefined for negative values, which a plain char can hold for
    // bytes outside ASCII.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

void appendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // Three bytes hold 4, 6 and 6 bits: U+25B8 becomes E2 96 B8.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A cursor over source text that it does not own, so the viewed characters must outlive it.
// Nothing here checks that the position is outside a string or comment; the caller has to start it
// at a token.
class Reader {
public:
    explicit Reader(std::string_view source)
        : m_source(source)
    {
    }

    std::size_t position() const { return m_position; }
    void seek(std::size_t position) { m_position = position; }
    bool atEnd() const { return m_position >= m_source.size(); }
    // The '\0' at the end lets callers compare the next character without a separate end check.
    char peek() const { return atEnd() ? '\0' : m_source[m_position]; }

    void skipSpaceAndComments()
    {
        while (!atEnd()) {
            if (std::isspace(static_cast<unsigned char>(peek())) != 0) {
                ++m_position;
            } else if (m_source.substr(m_position, 2) == "//") {
                const auto end = m_source.find('\n', m_position);
                // Stops on the newline itself, which the next round skips as white space.
                m_position = end == std::string_view::npos ? m_source.size() : end;
            } else if (m_source.substr(m_position, 2) == "/*") {
                const auto end = m_source.find("*/", m_position + 2);
                m_position = end == std::string_view::npos ? m_source.size() : end + 2;
            } else {
                return;
            }
        }
    }

    // One ordinary or u8 string literal at the position, decoded; none (and
    // the position unchanged) when there is none.
    std::optional<std::string> literal()
    {
        // A local position is advanced first, so a name that merely begins with u8 leaves the
        // reader where it was.
        std::size_t at = m_position;
        if (m_source.substr(at, 2) == "u8") {
            at += 2;
        }
        if (at >= m_source.size() || m_source[at] != '"') {
            return std::nullopt;
        }
        ++at;
        std::string text;
        while (at < m_source.size() && m_source[at] != '"') {
            const char c = m_source[at];
            if (c != '\\') {
                text += c;
                ++at;
                continue;
            }
            const char kind = at + 1 < m_source.size() ? m_source[at + 1] : '\0';
            if (kind == 'u' || kind == 'U') {
                const std::size_t digits = kind == 'u' ? 4 : 8;
                appendUtf8(text, static_cast<std::uint32_t>(std::stoul(
                                     std::string(m_source.substr(at + 2, digits)), nullptr, 16)));
                at += 2 + digits;
                continue;
            }
            switch (kind) {
            case 'n': text += '\n'; break;
            case 't': text += '\t'; break;
            default: text += kind; break; // \" \\ \'
            }
            at += 2;
        }
        m_position = at + 1;
        return text;
    }

    // Adjacent literals joined: "a" /* … */ "b" reads as "ab".
    std::optional<std::string> joinedLiterals()
    {
        // Stays empty until a literal is read, which keeps "" (a literal with no characters)
        // distinct from an argument that has no literal.
        std::optional<std::string> joined;
        for (;;) {
            skipSpaceAndComments();
            auto next = literal();
            if (!next) {
                return joined;
            }
            joined = joined.value_or("") + *next;
        }
    }

    // Skips one argument that is not a literal, up to the comma or closing
    // parenthesis that ends it; false at the end of the call.
    bool skipArgument()
    {
        int depth = 0;
        while (!atEnd()) {
            skipSpaceAndComments();
            // Literals are consumed whole, so commas and brackets inside them neither end the
            // argument nor change the depth.
            if (literal()) {
                continue;
            }
            const char c = peek();
            if (c == '(' || c == '{' || c == '[') {
                ++depth;
            } else if (c == ')' || c == '}' || c == ']') {
                // A closing bracket at depth 0 belongs to the call itself. The reader stays on it,
                // as it stays on the comma when the result is true.
                if (depth == 0) {
                    return false;
                }
                --depth;
            } else if (c == ',' && depth == 0) {
                return true;
            } else if (c == '\'') {
                const auto end = m_source.find('\'', m_position + (m_source[m_position + 1] == '\\' ? 3 : 2));
                m_position = end == std::string_view::npos ? m_source.size() : end;
            }
            ++m_position;
        }
        return false;
    }

private:
    std::string_view m_source;
    std::size_t m_position = 0;
};

int lineAt(std::string_view source, std::size_t position)
{
    return 1 + static_cast<int>(std::count(source.begin(), source.begin() + position, '\n'));
}

} // namespace

std::vector<SourceText> sourceTexts(std::string_view source)
{
    std::vector<SourceText> texts;
    for (const TextFunction& function : textFunctions) {
        // The search resumes one character on, not after the call, so calls nested in another
        // call's arguments are found too.
        for (std::size_t at = source.find(function.name); at != std::string_view::npos;
             at = source.find(function.name, at + 1)) {
            const std::size_t end = at + function.name.size();
            // The name must stand alone: "localized" is refused inside "notlocalized" and
            // "localizedText", the latter being matched by its own table entry.
            if ((at > 0 && isIdentifierCharacter(source[at - 1])) ||
                (end < source.size() && isIdentifierCharacter(source[end]))) {
                continue;
            }
            Reader reader(source);
            reader.seek(end);
            reader.skipSpaceAndComments();
            if (reader.peek() != '(') {
                continue;
            }
            reader.seek(reader.position() + 1);
            // Arguments after the last text one are never read, so a translator's comment there is
            // not collected. For {1, -1} the loop reads arguments 0 and 1.
            const int lastTextArgument =
                std::max(function.textArguments[0], function.textArguments[1]);
            for (int argument = 0; argument <= lastTextArgument; ++argument) {
                const std::size_t start = reader.position();
                auto text = reader.joinedLiterals();
                reader.skipSpaceAndComments();
                // The literals must reach the end of the argument. In "a" + suffix the next
                // character is '+', so the text is dropped.
                const bool wholeArgument = text && (reader.peek() == ',' || reader.peek() == ')');
                const bool wanted = argument == function.textArguments[0] ||
                                    argument == function.textArguments[1];
                if (wanted && wholeArgument) {
                    texts.push_back({std::string(function.name), std::move(*text),
                                     lineAt(source, at)});
                }
                if (!wholeArgument) {
                    // Steps over the argument from its start; the reader then rests on the comma,
                    // just as after a whole literal, and the step below serves both cases.
                    reader.seek(start);
                    if (!reader.skipArgument()) {
                        break;
                    }
                } else if (reader.peek() == ')') {
                    break;
                }
                reader.seek(reader.position() + 1); // past the comma
            }
        }
    }
    // Texts were gathered function by function, so they need sorting. Stability keeps both forms
    // of a plural call in argument order; different functions on one line stay in table order, not
    // column order.
    std::ranges::stable_sort(texts, {}, &SourceText::line);
    return texts;
}

} // namespace korvane::wording_test
