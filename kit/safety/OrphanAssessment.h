#pragma once

// The verdict on one OrphanCandidate, with the reasons for it. Rebuilt from
// each scan; never stored.

#include "safety/OrphanCandidate.h"
#include "support/EnumText.h"
#include "vocabulary/Confidence.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One reason, shown on the finding's page.
struct Evidence {
    enum class Kind {
        supports,    // speaks for abandonment
        contradicts, // speaks against it
        neutral,     // how the owner was identified, or a missing fact
    };

    Kind kind = Kind::neutral;
    std::string text; // one localised sentence

    // The kind's text form immediately followed by the text.
    std::string id() const;

    bool operator==(const Evidence&) const = default;
};

template <> struct EnumRawValues<Evidence::Kind> {
    static constexpr std::array<std::string_view, 3> values{"supports", "contradicts", "neutral"};
};

struct OrphanAssessment {
    enum class Verdict { likelyAbandoned, inUse, shared, insufficientEvidence };

    OrphanCandidate candidate;
    std::string ownerName;               // the application, or the folder's name
    std::optional<std::string> bundleID; // the first identifier attributed to it
    Verdict verdict = Verdict::insufficientEvidence;
    Confidence confidence = Confidence::low;
    std::vector<Evidence> evidence;      // in the order found
    std::optional<std::int64_t> ageDays; // absent without a modification date
    std::string summary;                 // one to three sentences

    const std::string& id() const { return candidate.url; }
    bool isLikelyOrphan() const { return verdict == Verdict::likelyAbandoned; }

    bool operator==(const OrphanAssessment&) const = default;
};

template <> struct EnumRawValues<OrphanAssessment::Verdict> {
    static constexpr std::array<std::string_view, 4> values{"likelyAbandoned", "inUse", "shared",
                                                            "insufficientEvidence"};
};

} // namespace korvane

template <> struct std::hash<korvane::Evidence> {
    std::size_t operator()(const korvane::Evidence& value) const noexcept
    {
        return std::hash<std::string>{}(value.id());
    }
};

template <> struct std::hash<korvane::OrphanAssessment> {
    std::size_t operator()(const korvane::OrphanAssessment& value) const noexcept
    {
        return std::hash<std::string>{}(value.candidate.url);
    }
};
