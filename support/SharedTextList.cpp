/*
 * Manages the single allocation behind a list, and converts lists to JSON and hashes.
 */
#include "support/SharedTextList.h"

#include <memory>
#include <new>

namespace korvane {

SharedTextList::Block* SharedTextList::allocate(std::size_t count)
{
    // With 8-byte sizes and pointers, three texts take 16 + 3 * 8 = 40 bytes. The text slots stay
    // raw until the list's constructor fills them.
    void* memory = ::operator new(sizeof(Block) + count * sizeof(SharedText));
    return new (memory) Block{};
}

void SharedTextList::release() noexcept
{
    // The last owner must see every write the others made before letting go.
    if (m_block && m_block->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // size counts only the texts already made, so a constructor that throws midway destroys
        // just those.
        std::destroy_n(m_block->items(), m_block->size);
        m_block->~Block();
        ::operator delete(m_block);
    }
    m_block = nullptr;
}

Json JsonCodec<SharedTextList>::encode(const SharedTextList& value)
{
    Json array = Json::array();
    for (const SharedText& text : value) {
        array.push_back(toJson(text));
    }
    return array;
}

SharedTextList JsonCodec<SharedTextList>::decode(const JsonDecoder& decoder)
{
    return SharedTextList(decoder.decode<std::vector<SharedText>>());
}

} // namespace korvane

namespace {

// Both hash overloads come through here, so views and a list of the same texts hash alike, which
// lookup by views depends on.
std::size_t hashTexts(auto first, auto last) noexcept
{
    // Each text's hash mixed into the ones before it, so that order counts.
    std::size_t hash = 0x9e3779b97f4a7c15u;
    for (; first != last; ++first) {
        const std::size_t text = std::hash<std::string_view>{}(std::string_view(*first));
        hash ^= text + 0x9e3779b97f4a7c15u + (hash << 6) + (hash >> 2);
    }
    return hash;
}

} // namespace

std::size_t
std::hash<korvane::SharedTextList>::operator()(std::span<const std::string_view> texts) const noexcept
{
    return hashTexts(texts.begin(), texts.end());
}

std::size_t
std::hash<korvane::SharedTextList>::operator()(const korvane::SharedTextList& list) const noexcept
{
    return hashTexts(list.begin(), list.end());
}
