#pragma once

// Steam's nested key-value text: quoted or bare keys and values, braces
// around nested groups, "//" comments. Read only; nothing here writes it.
//
//     "AppState" { "appid" "10"  "name" "Half Measures" }
//
// The reader is a pure function: a text in, a tree out, or no tree at all for
// any syntax error (no partial result). It reads UTF-8 byte by byte in time
// linear in the text's length: white space is every code point with Unicode's
// White_Space property (a carriage return and line feed are two of them), a
// comment ends at a line feed, and a backslash in quotes takes the byte after
// it ("\n" and "\t" a line feed and a tab, any other byte itself).

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvane::KeyValues {

struct Entry;

struct Node {
    using Object = std::vector<Entry>;
    // A leaf value, or a group of entries in the order of the text.
    std::variant<std::string, Object> value;

    const std::string* string() const { return std::get_if<std::string>(&value); }
    const Object* object() const { return std::get_if<Object>(&value); }

    // For an object: the first entry whose key equals `key` with letter case
    // ignored decides alone: its value, or none when it holds a group. None
    // when no entry matches or this is not an object.
    std::optional<std::string> valueForKey(std::string_view key) const;
    // The first entry of an object whose key equals `key` with case ignored.
    const Node* entryForKey(std::string_view key) const;

    bool operator==(const Node&) const;
};

struct Entry {
    std::string key;
    Node value;

    bool operator==(const Entry&) const = default;
};

inline bool Node::operator==(const Node&) const = default;

// Groups nested deeper than this make the reader give no tree: Steam's files
// nest only a few levels, and the reader must not exhaust its stack.
inline constexpr int maximumDepth = 64;

// The document's top-level entries as an object node; none for a syntax
// error, a text without any entry, nesting deeper than maximumDepth, or a text
// holding a NUL anywhere (no key or value may hold one).
std::optional<Node> parse(std::string_view text);

} // namespace korvane::KeyValues
