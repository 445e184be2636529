#include "sizing/LinkedFileBytes.h"

#include "support/CheckedNumber.h"

namespace korvane {

bool LinkedFileBytes::add(const FileIdentity& identity, std::int64_t bytes)
{
    return m_bytes.emplace(identity, bytes).second;
}

std::int64_t LinkedFileBytes::absorb(const LinkedFileBytes& other)
{
    std::int64_t counted = 0;
    for (const auto& [identity, bytes] : other.m_bytes) {
        if (!add(identity, bytes)) {
            counted = saturatingAdd(counted, bytes);
        }
    }
    return counted;
}

} // namespace korvane
