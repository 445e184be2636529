#include "games/KeyValues.h"

#include "support/TextCompare.h"

#include <cstdint>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace korvane::KeyValues {

namespace {

struct Token {
    enum class Kind { text, open, close };
    Kind kind = Kind::text;
    std::string text;
};

// The length in bytes of the white space at `position`: one for an ASCII
// space, tab, line feed, vertical tab, form feed or carriage return (a
// carriage return and line feed are two such bytes), the code point's length
// for any other code point with Unicode's White_Space property, and 0 for
// anything else, an ill-formed sequence included.
std::size_t whitespaceLength(std::string_view text, std::size_t position)
{
    const auto byte = static_cast<unsigned char>(text[position]);
    if (byte < 0x80) {
        return u_hasBinaryProperty(byte, UCHAR_WHITE_SPACE) ? 1 : 0;
    }
    auto offset = static_cast<std::int32_t>(position);
    UChar32 codePoint = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), offset,
            static_cast<std::int32_t>(text.size()), codePoint);
    return codePoint >= 0 && u_hasBinaryProperty(codePoint, UCHAR_WHITE_SPACE)
               ? static_cast<std::size_t>(offset) - position
               : 0;
}

// The tokens of a text, read one at a time and byte by byte: every character
// that starts or ends a token ('"', '{', '}', '\\', "//", a line feed) is
// ASCII, and UTF-8 never uses an ASCII byte inside a longer character, so no
// token needs the text split into characters first. Only white space beyond
// ASCII is decoded, where it is met. The whole read stays linear in the text's
// length, and a syntax error stops it at once.
class Tokenizer {
public:
    explicit Tokenizer(std::string_view text)
        : m_text(text)
    {
    }

    enum class Result { token, end, error };

    // The next token into `token`; end after the last one; error for a quote
    // that is not closed or a backslash at the very end.
    Result next(Token& token)
    {
        const std::string_view text = m_text;
        const std::size_t count = text.size();
        std::size_t& i = m_position;
        while (i < count) {
            const char c = text[i];
            if (const std::size_t blank = whitespaceLength(text, i); blank > 0) {
                i += blank;
            } else if (c == '/' && i + 1 < count && text[i + 1] == '/') {
                // A comment ends at a line feed, also one that follows a
                // carriage return: Windows line ends must not swallow the next
                // lines.
                const std::size_t end = text.find('\n', i);
                i = end == std::string_view::npos ? count : end;
            } else if (c == '{' || c == '}') {
                token = {c == '{' ? Token::Kind::open : Token::Kind::close, {}};
                ++i;
                return Result::token;
            } else if (c == '"') {
                ++i;
                std::string collected;
                for (;;) {
                    const std::size_t special = text.find_first_of("\\\"", i);
                    if (special == std::string_view::npos) {
                        return Result::error;
                    }
                    collected.append(text.substr(i, special - i));
                    i = special + 1;
                    if (text[special] == '"') {
                        break;
                    }
                    if (i >= count) {
                        return Result::error;
                    }
                    const char escaped = text[i++];
                    collected += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
                }
                token = {Token::Kind::text, std::move(collected)};
                return Result::token;
            } else {
                const std::size_t start = i;
                while (i < count && text[i] != '{' && text[i] != '}' && text[i] != '"' &&
                       whitespaceLength(text, i) == 0) {
                    ++i;
                }
                token = {Token::Kind::text, std::string(text.substr(start, i - start))};
                return Result::token;
            }
        }
        return Result::end;
    }

private:
    std::string_view m_text;
    std::size_t m_position = 0;
};

// The entries up to the close of the group at `depth` (0: up to the end of
// the text); none for any error.
std::optional<Node::Object> parseEntries(Tokenizer& tokens, int depth)
{
    if (depth > maximumDepth) {
        return std::nullopt;
    }
    const bool nested = depth > 0;
    Node::Object entries;
    Token key;
    Token next;
    for (;;) {
        switch (tokens.next(key)) {
        case Tokenizer::Result::error:
            return std::nullopt;
        case Tokenizer::Result::end:
            return nested ? std::nullopt : std::optional(std::move(entries));
        case Tokenizer::Result::token:
            break;
        }
        if (key.kind == Token::Kind::open) {
            return std::nullopt;
        }
        if (key.kind == Token::Kind::close) {
            return nested ? std::optional(std::move(entries)) : std::nullopt;
        }
        if (tokens.next(next) != Tokenizer::Result::token || next.kind == Token::Kind::close) {
            return std::nullopt;
        }
        if (next.kind == Token::Kind::open) {
            auto inner = parseEntries(tokens, depth + 1);
            if (!inner) {
                return std::nullopt;
            }
            entries.push_back(Entry{std::move(key.text), Node{std::move(*inner)}});
        } else {
            entries.push_back(Entry{std::move(key.text), Node{std::move(next.text)}});
        }
    }
}

} // namespace

const Node* Node::entryForKey(std::string_view key) const
{
    const Object* entries = object();
    if (!entries) {
        return nullptr;
    }
    for (const Entry& entry : *entries) {
        if (TextCompare::caseInsensitiveEquals(entry.key, key)) {
            return &entry.value;
        }
    }
    return nullptr;
}

std::optional<std::string> Node::valueForKey(std::string_view key) const
{
    const Node* found = entryForKey(key);
    if (!found || !found->string()) {
        return std::nullopt;
    }
    return *found->string();
}

std::optional<Node> parse(std::string_view text)
{
    // Steam's own reader stops at a NUL, so one never belongs in its text; and
    // a name holding one would name another file to every system call.
    if (text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    Tokenizer tokens(text);
    auto entries = parseEntries(tokens, 0);
    if (!entries || entries->empty()) {
        return std::nullopt;
    }
    return Node{std::move(*entries)};
}

} // namespace korvane::KeyValues
