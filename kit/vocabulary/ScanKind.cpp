#include "vocabulary/ScanKind.h"

#include "support/Localized.h"

namespace korvane {

std::string title(ScanKind kind)
{
    constexpr std::string_view comment = "Kind of scan";
    switch (kind) {
    case ScanKind::baseline:
        return localized("Baseline scan", comment);
    case ScanKind::quick:
        return localized("Quick check", comment);
    case ScanKind::full:
        return localized("Scan Everything (Slower)", comment);
    case ScanKind::scheduled:
        return localized("Scheduled check", comment);
    case ScanKind::verification:
        return localized("Verification scan", comment);
    case ScanKind::demo:
        break;
    }
    return localized("Demo scan", comment);
}

} // namespace korvane
