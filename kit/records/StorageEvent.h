#pragma once

// One entry of what changed on the disk: a baseline, growth or shrinking of a
// recipe's data, a clean-up, a system update, data coming back, an alert's
// limit exceeded, a change of coverage, a folder's change, an unexplained
// change, or an uninstall or removal done with the storage tools. Events are
// computed from the history (or supplied by the demo world); they are not
// stored rows, but travel as JSON in exports and between layers.

#include "records/EventContributor.h"
#include "records/Uuid.h"
#include "support/Date.h"
#include "support/Json.h"
#include "vocabulary/AttributionKind.h"
#include "vocabulary/Confidence.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct StorageEvent {
    enum class Kind {
        baseline,
        growth,
        decrease,
        appeared,
        cleanup,
        osUpdate,
        regrowth,
        budgetExceeded,
        coverageChanged,
        coverageLost,
        folderChange,
        unattributed,
        appUninstall,
        fileRemoval,
        duplicateRemoval,
    };

    std::string id; // chosen by whoever builds the event
    Date date;
    Kind kind = Kind::baseline;
    std::string title;
    std::optional<std::string> causeLabel;
    std::optional<std::string> cause;
    std::optional<std::string> detail;
    std::optional<std::int64_t> deltaBytes; // none when the event has no size
    std::vector<EventContributor> contributors;
    std::vector<std::string> ruleIDs;
    std::vector<std::string> ownerIDs;
    AttributionKind attribution = AttributionKind::identified;
    Confidence confidence = Confidence::low;
    bool isMeasured = false;
    std::optional<Uuid> relatedReceiptID;
    std::optional<Uuid> relatedBudgetID;
    std::optional<Uuid> relatedOperationID;
    bool needsAttention = false;

    // The system symbol name shown for the event's kind.
    std::string_view symbolName() const { return symbolName(kind); }
    static std::string_view symbolName(Kind kind);

    bool isInferred() const { return attribution == AttributionKind::inferred; }

    bool operator==(const StorageEvent&) const = default;
};

template <> struct EnumRawValues<StorageEvent::Kind> {
    static constexpr std::array<std::string_view, 15> values{
        "baseline",     "growth",       "decrease",       "appeared",        "cleanup",
        "osUpdate",     "regrowth",     "budgetExceeded", "coverageChanged", "coverageLost",
        "folderChange", "unattributed", "appUninstall",   "fileRemoval",     "duplicateRemoval"};
};

// Every field under its own name; the optional texts, deltaBytes and related
// ids are omitted when absent and read as absent when missing or null.
template <> struct JsonCodec<StorageEvent> {
    static Json encode(const StorageEvent& value);
    static StorageEvent decode(const JsonDecoder& decoder);
};

} // namespace korvane
