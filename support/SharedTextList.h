#pragma once

// An immutable list of shared texts whose copies share one buffer: a
// pointer's size in a record and, however many records hold it, one
// allocation for the list. Used for the lists a long history repeats in every
// row (the subjects of a recipe's measurement), which a SharedTextPool makes
// share.
//
// It reads like a const std::vector<SharedText>; it compares by its texts, so
// that two equal lists that do not share are still equal. Copies are cheap and
// safe to use from any threads; assigning gives a new list and never changes
// what other copies see. In JSON it is an array of texts.

#include "support/Json.h"
#include "support/SharedText.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

class SharedTextList {
public:
    using value_type = SharedText;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using const_reference = const SharedText&;
    using reference = const_reference;
    using const_iterator = const SharedText*;
    using iterator = const_iterator;

    SharedTextList() noexcept = default;
    SharedTextList(std::initializer_list<SharedText> texts)
        : SharedTextList(texts.begin(), texts.end())
    {
    }
    SharedTextList(const std::vector<SharedText>& texts) // NOLINT: reads as a vector everywhere
        : SharedTextList(texts.begin(), texts.end())
    {
    }
    template <std::forward_iterator Iterator> SharedTextList(Iterator first, Iterator last)
    {
        const auto count = static_cast<std::size_t>(std::distance(first, last));
        if (count == 0) {
            return;
        }
        m_block = allocate(count);
        SharedText* item = m_block->items();
        try {
            for (; first != last; ++first) {
                new (item) SharedText(*first);
                ++item;
                ++m_block->size;
            }
        } catch (...) {
            release();
            throw;
        }
    }

    SharedTextList(const SharedTextList& other) noexcept
        : m_block(other.m_block)
    {
        retain();
    }
    SharedTextList(SharedTextList&& other) noexcept
        : m_block(std::exchange(other.m_block, nullptr))
    {
    }
    SharedTextList& operator=(SharedTextList other) noexcept
    {
        std::swap(m_block, other.m_block);
        return *this;
    }
    ~SharedTextList() { release(); }

    template <std::forward_iterator Iterator> void assign(Iterator first, Iterator last)
    {
        *this = SharedTextList(first, last);
    }
    // Makes this copy empty; the others keep the list.
    void clear() noexcept { release(); }

    const_iterator begin() const noexcept { return m_block ? m_block->items() : nullptr; }
    const_iterator end() const noexcept { return begin() + size(); }
    std::size_t size() const noexcept { return m_block ? m_block->size : 0; }
    bool empty() const noexcept { return m_block == nullptr; }
    const SharedText& operator[](std::size_t index) const noexcept { return begin()[index]; }
    const SharedText& front() const noexcept { return *begin(); }
    const SharedText& back() const noexcept { return end()[-1]; }

    // True when both share one buffer (then they are equal).
    bool sharesWith(const SharedTextList& other) const noexcept { return m_block == other.m_block; }

    friend bool operator==(const SharedTextList& a, const SharedTextList& b) noexcept
    {
        return a.m_block == b.m_block || std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    // Against the texts of a list, without making a SharedTextList of them.
    friend bool operator==(const SharedTextList& a, std::span<const std::string_view> b) noexcept
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const SharedText& x, std::string_view y) { return x == y; });
    }

private:
    // The header, then `size` texts in the same allocation.
    struct Block {
        std::atomic<std::size_t> references{1};
        std::size_t size = 0; // texts made so far

        SharedText* items() noexcept { return reinterpret_cast<SharedText*>(this + 1); }
    };
    static_assert(sizeof(Block) % alignof(SharedText) == 0);

    static Block* allocate(std::size_t count);
    void retain() const noexcept
    {
        if (m_block) {
            m_block->references.fetch_add(1, std::memory_order_relaxed);
        }
    }
    void release() noexcept;

    Block* m_block = nullptr; // none for the empty list
};

template <> struct JsonCodec<SharedTextList> {
    static Json encode(const SharedTextList& value);
    static SharedTextList decode(const JsonDecoder& decoder);
};

} // namespace korvane

// By the texts, so that a pool can look a list up by the texts it is made of.
template <> struct std::hash<korvane::SharedTextList> {
    using is_transparent = void;
    std::size_t operator()(std::span<const std::string_view> texts) const noexcept;
    std::size_t operator()(const korvane::SharedTextList& list) const noexcept;
};
