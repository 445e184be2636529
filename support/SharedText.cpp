#include "support/SharedText.h"

#include <ostream>

namespace korvane {

SharedText::SharedText(std::string text)
    : m_block(text.empty() ? nullptr : new Block{{1}, std::move(text)})
{
}

const std::string& SharedText::emptyText() noexcept
{
    static const std::string none;
    return none;
}

void SharedText::release() noexcept
{
    // The last owner must see every write the others made before letting go.
    if (m_block && m_block->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete m_block;
    }
    m_block = nullptr;
}

std::ostream& operator<<(std::ostream& stream, const SharedText& text)
{
    return stream << text.str();
}

} // namespace korvane
