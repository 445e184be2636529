#include "records/InstalledApplication.h"

#include "support/CheckedNumber.h"

namespace korvane {

namespace {

std::int64_t dataBytes(const InstalledApplication& application, bool caches)
{
    std::int64_t total = 0;
    for (const ApplicationDataItem& item : application.dataItems) {
        if ((item.kind == ApplicationDataKind::cache) == caches) {
            total = saturatingAdd(total, item.allocatedBytes);
        }
    }
    return total;
}

} // namespace

std::int64_t InstalledApplication::cacheBytes() const
{
    return dataBytes(*this, true);
}

std::int64_t InstalledApplication::nonCacheDataBytes() const
{
    return dataBytes(*this, false);
}

std::int64_t InstalledApplication::totalBytes() const
{
    return saturatingAdd(saturatingAdd(applicationBytes, cacheBytes()), nonCacheDataBytes());
}

} // namespace korvane
