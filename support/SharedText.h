#pragma once

// An immutable text whose copies share one buffer: a pointer's size in a
// record, one allocation however many records hold it. Used for the texts a
// long history repeats in every row (recipe ids, owners, subjects), which a
// SharedTextPool makes share.
//
// It reads like a const std::string (and converts to one, and to a
// string_view, without copying); it compares, orders and hashes by its
// characters, so that two equal texts that do not share are still equal.
// Copies are cheap and safe to use from any threads; assigning gives a new
// text and never changes what other copies see. In JSON it is a text, and a
// map keyed by it an object, as with std::string.

#include "support/Json.h"

#include <atomic>
#include <compare>
#include <concepts>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace korvane {

class SharedText {
public:
    SharedText() noexcept = default;
    SharedText(std::string text); // NOLINT: reads as a string everywhere
    SharedText(std::string_view text)
        : SharedText(std::string(text))
    {
    }
    SharedText(const char* text)
        : SharedText(std::string(text))
    {
    }

    SharedText(const SharedText& other) noexcept
        : m_block(other.m_block)
    {
        retain();
    }
    SharedText(SharedText&& other) noexcept
        : m_block(std::exchange(other.m_block, nullptr))
    {
    }
    SharedText& operator=(SharedText other) noexcept
    {
        std::swap(m_block, other.m_block);
        return *this;
    }
    ~SharedText() { release(); }

    // Makes this copy empty; the others keep the text.
    void clear() noexcept { release(); }

    const std::string& str() const noexcept { return m_block ? m_block->text : emptyText(); }
    operator const std::string&() const noexcept { return str(); }
    operator std::string_view() const noexcept { return str(); }

    const char* c_str() const noexcept { return str().c_str(); }
    const char* data() const noexcept { return str().data(); }
    std::size_t size() const noexcept { return str().size(); }
    std::size_t length() const noexcept { return str().size(); }
    bool empty() const noexcept { return str().empty(); }
    std::string::const_iterator begin() const noexcept { return str().begin(); }
    std::string::const_iterator end() const noexcept { return str().end(); }
    char operator[](std::size_t index) const noexcept { return str()[index]; }
    bool starts_with(std::string_view prefix) const noexcept { return str().starts_with(prefix); }
    bool ends_with(std::string_view suffix) const noexcept { return str().ends_with(suffix); }
    std::size_t find(std::string_view part, std::size_t from = 0) const noexcept
    {
        return str().find(part, from);
    }
    std::string substr(std::size_t from, std::size_t count = std::string::npos) const
    {
        return str().substr(from, count);
    }

    // True when both share one buffer (then they are equal).
    bool sharesWith(const SharedText& other) const noexcept { return m_block == other.m_block; }

    friend bool operator==(const SharedText& a, const SharedText& b) noexcept
    {
        return a.m_block == b.m_block || a.str() == b.str();
    }
    friend std::strong_ordering operator<=>(const SharedText& a, const SharedText& b) noexcept
    {
        if (a.m_block == b.m_block) {
            return std::strong_ordering::equal;
        }
        return a.str() <=> b.str();
    }
    // Against any other text, without making a SharedText of it.
    template <class T>
    requires(!std::same_as<std::remove_cvref_t<T>, SharedText> &&
             std::convertible_to<const T&, std::string_view>) friend bool
    operator==(const SharedText& a, const T& b) noexcept
    {
        return std::string_view(a.str()) == std::string_view(b);
    }
    template <class T>
    requires(!std::same_as<std::remove_cvref_t<T>, SharedText> &&
             std::convertible_to<const T&, std::string_view>) friend std::strong_ordering
    operator<=>(const SharedText& a, const T& b) noexcept
    {
        return std::string_view(a.str()) <=> std::string_view(b);
    }

    friend std::string operator+(const SharedText& a, std::string_view b)
    {
        std::string joined = a.str();
        joined.append(b);
        return joined;
    }
    friend std::string operator+(std::string_view a, const SharedText& b)
    {
        std::string joined(a);
        joined.append(b.str());
        return joined;
    }
    friend std::string operator+(const SharedText& a, const SharedText& b) { return a + b.str(); }
    friend std::string operator+(const SharedText& a, const std::string& b)
    {
        return a + std::string_view(b);
    }
    friend std::string operator+(const std::string& a, const SharedText& b)
    {
        return std::string_view(a) + b;
    }
    friend std::string operator+(const SharedText& a, const char* b)
    {
        return a + std::string_view(b);
    }
    friend std::string operator+(const char* a, const SharedText& b)
    {
        return std::string_view(a) + b;
    }

    friend std::ostream& operator<<(std::ostream& stream, const SharedText& text);

private:
    struct Block {
        std::atomic<std::size_t> references{1};
        std::string text;
    };

    static const std::string& emptyText() noexcept;
    void retain() const noexcept
    {
        if (m_block) {
            m_block->references.fetch_add(1, std::memory_order_relaxed);
        }
    }
    void release() noexcept;

    Block* m_block = nullptr; // none for the empty text
};

template <> struct JsonCodec<SharedText> {
    static Json encode(const SharedText& value) { return JsonCodec<std::string>::encode(value); }
    static SharedText decode(const JsonDecoder& decoder)
    {
        return SharedText(JsonCodec<std::string>::decode(decoder));
    }
};

template <class T> struct JsonCodec<std::map<SharedText, T, std::less<>>> {
    static Json encode(const std::map<SharedText, T, std::less<>>& values)
    {
        Json object = Json::object();
        for (const auto& [key, value] : values) {
            object[detail::encodeKey(key)] = toJson(value);
        }
        return object;
    }
    static std::map<SharedText, T, std::less<>> decode(const JsonDecoder& decoder)
    {
        std::map<SharedText, T, std::less<>> values;
        for (const auto& [key, value] : decoder.object()) {
            values.emplace(detail::decodeKey(decoder, key), decoder[key].template decode<T>());
        }
        return values;
    }
};

} // namespace korvane

template <> struct std::hash<korvane::SharedText> {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept
    {
        return std::hash<std::string_view>{}(text);
    }
};
