#include "support/SharedTextPool.h"

#include <vector>

namespace korvane {

SharedText SharedTextPool::intern(std::string_view view)
{
    if (view.empty()) {
        return SharedText();
    }
    const std::size_t hash = std::hash<SharedText>{}(view);
    // The high bits choose the part; the set uses the whole hash.
    Part& part = partOf(hash);
    const std::lock_guard lock(part.mutex);
    if (const auto found = part.texts.find(view); found != part.texts.end()) {
        return *found;
    }
    return *part.texts.emplace(view).first;
}

SharedTextList SharedTextPool::internList(std::span<const std::string_view> texts)
{
    if (texts.empty()) {
        return SharedTextList();
    }
    const std::size_t hash = std::hash<SharedTextList>{}(texts);
    Part& part = partOf(hash);
    {
        const std::lock_guard lock(part.mutex);
        if (const auto found = part.lists.find(texts); found != part.lists.end()) {
            return *found;
        }
    }
    // Made outside the lock, since its texts are interned in other parts (or
    // this one); a list another thread added meanwhile wins.
    std::vector<SharedText> shared;
    shared.reserve(texts.size());
    for (const std::string_view text : texts) {
        shared.push_back(intern(text));
    }
    SharedTextList list(shared.begin(), shared.end());
    const std::lock_guard lock(part.mutex);
    return *part.lists.insert(std::move(list)).first;
}

std::size_t SharedTextPool::size() const
{
    std::size_t count = 0;
    for (const Part& part : m_parts) {
        const std::lock_guard lock(part.mutex);
        count += part.texts.size();
    }
    return count;
}

std::size_t SharedTextPool::listCount() const
{
    std::size_t count = 0;
    for (const Part& part : m_parts) {
        const std::lock_guard lock(part.mutex);
        count += part.lists.size();
    }
    return count;
}

} // namespace korvane
