#pragma once

// A watch on a cleaned recipe: after a clean-up (or when the user asks to keep
// an eye on a storage item) the history notices when the removed data comes
// back. The user switches a watch between watching and ignored.

#include "records/Uuid.h"
#include "support/Date.h"
#include "support/Json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

struct RegrowthWatch {
    enum class State { watching, ignored };

    Uuid id;
    std::string ruleID;
    std::string title;
    std::int64_t removedBytes = 0;
    Date cleanupDate;
    std::optional<Uuid> receiptID; // the clean-up receipt the watch came from
    State state = State::watching;
    Date createdAt;

    bool operator==(const RegrowthWatch&) const = default;
};

// The state is written in the one-key form {"watching": {}} or {"ignored": {}};
// reading counts only those two keys and ignores what the case's object holds.
template <> struct JsonCodec<RegrowthWatch::State> {
    static Json encode(RegrowthWatch::State value);
    static RegrowthWatch::State decode(const JsonDecoder& decoder);
};

// Every field under its own name; "receiptID" omitted when absent. Sizes must
// not be negative.
template <> struct JsonCodec<RegrowthWatch> {
    static Json encode(const RegrowthWatch& value);
    static RegrowthWatch decode(const JsonDecoder& decoder);
};

} // namespace korvane
