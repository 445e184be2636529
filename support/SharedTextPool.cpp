#include "support/SharedTextPool.h"

namespace korvane {

SharedText SharedTextPool::intern(std::string_view view)
{
    if (view.empty()) {
        return SharedText();
    }
    const std::size_t hash = std::hash<SharedText>{}(view);
    // The high bits choose the part; the set uses the whole hash.
    Part& part = m_parts[(hash >> 60) % m_parts.size()];
    const std::lock_guard lock(part.mutex);
    if (const auto found = part.texts.find(view); found != part.texts.end()) {
        return *found;
    }
    return *part.texts.emplace(view).first;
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

} // namespace korvane
