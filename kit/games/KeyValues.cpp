#include "games/KeyValues.h"

#include "support/Graphemes.h"
#include "support/TextCompare.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace korvane::KeyValues {

namespace {

struct Token {
    enum class Kind { text, open, close };
    Kind kind = Kind::text;
    std::string text;
};

// A character is white space when it is a single code point with Unicode's
// White_Space property, or a carriage return and line feed.
bool isWhitespace(std::string_view character)
{
    if (character == "\r\n") {
        return true;
    }
    std::int32_t offset = 0;
    UChar32 codePoint = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(character.data()), offset,
            static_cast<std::int32_t>(character.size()), codePoint);
    return codePoint >= 0 && static_cast<std::size_t>(offset) == character.size() &&
           u_hasBinaryProperty(codePoint, UCHAR_WHITE_SPACE);
}

std::optional<std::vector<Token>> tokenize(std::string_view text)
{
    const std::vector<std::string_view> characters = graphemeClusters(text);
    std::vector<Token> tokens;
    std::size_t i = 0;
    const std::size_t count = characters.size();
    while (i < count) {
        const std::string_view c = characters[i];
        if (isWhitespace(c)) {
            ++i;
        } else if (c == "/" && i + 1 < count && characters[i + 1] == "/") {
            // A comment ends at a line feed, also one that follows a carriage
            // return: Windows line ends must not swallow the next lines.
            while (i < count && characters[i] != "\n" && characters[i] != "\r\n") {
                ++i;
            }
        } else if (c == "{") {
            tokens.push_back({Token::Kind::open, {}});
            ++i;
        } else if (c == "}") {
            tokens.push_back({Token::Kind::close, {}});
            ++i;
        } else if (c == "\"") {
            std::string collected;
            ++i;
            bool closed = false;
            while (i < count) {
                const std::string_view q = characters[i];
                if (q == "\\") {
                    if (i + 1 >= count) {
                        return std::nullopt;
                    }
                    const std::string_view escaped = characters[i + 1];
                    collected += escaped == "n"   ? std::string_view("\n")
                                 : escaped == "t" ? std::string_view("\t")
                                                  : escaped;
                    i += 2;
                } else if (q == "\"") {
                    closed = true;
                    ++i;
                    break;
                } else {
                    collected += q;
                    ++i;
                }
            }
            if (!closed) {
                return std::nullopt;
            }
            tokens.push_back({Token::Kind::text, std::move(collected)});
        } else {
            std::string collected;
            while (i < count && !isWhitespace(characters[i]) && characters[i] != "{" &&
                   characters[i] != "}" && characters[i] != "\"") {
                collected += characters[i];
                ++i;
            }
            tokens.push_back({Token::Kind::text, std::move(collected)});
        }
    }
    return tokens;
}

std::optional<Node::Object> parseEntries(const std::vector<Token>& tokens, std::size_t& position,
                                         int depth)
{
    if (depth > maximumDepth) {
        return std::nullopt;
    }
    const bool nested = depth > 0;
    Node::Object entries;
    while (position < tokens.size()) {
        const Token& token = tokens[position];
        if (token.kind == Token::Kind::open) {
            return std::nullopt;
        }
        if (token.kind == Token::Kind::close) {
            if (!nested) {
                return std::nullopt;
            }
            ++position;
            return entries;
        }
        ++position;
        if (position >= tokens.size()) {
            return std::nullopt;
        }
        const Token& next = tokens[position];
        if (next.kind == Token::Kind::open) {
            ++position;
            auto inner = parseEntries(tokens, position, depth + 1);
            if (!inner) {
                return std::nullopt;
            }
            entries.push_back(Entry{token.text, Node{std::move(*inner)}});
        } else if (next.kind == Token::Kind::close) {
            return std::nullopt;
        } else {
            entries.push_back(Entry{token.text, Node{next.text}});
            ++position;
        }
    }
    if (nested) {
        return std::nullopt;
    }
    return entries;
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
    const auto tokens = tokenize(text);
    if (!tokens) {
        return std::nullopt;
    }
    std::size_t position = 0;
    auto entries = parseEntries(*tokens, position, 0);
    if (!entries || entries->empty() || position != tokens->size()) {
        return std::nullopt;
    }
    return Node{std::move(*entries)};
}

} // namespace korvane::KeyValues
