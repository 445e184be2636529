#pragma once

// One of the user's Trash folders as the Trash scanner found it.

#include "records/OperationFailure.h"
#include "support/EnumText.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace korvane {

struct TrashLocationReport {
    enum class Kind { home, volume };

    // The folder was listed: the items at its top level (".DS_Store" aside)
    // and the measured size of the whole folder.
    struct Readable {
        std::int64_t itemCount = 0;
        std::int64_t allocatedBytes = 0;
        std::int64_t logicalBytes = 0;
        // False when part of the folder could not be measured; then also
        // false with both sizes 0 when the measurement failed on a folder
        // that holds items.
        bool sizeIsComplete = true;
        bool operator==(const Readable&) const = default;
    };
    struct AccessDenied {
        OperationFailure failure;
        bool operator==(const AccessDenied&) const = default;
    };
    struct Failed {
        OperationFailure failure;
        bool operator==(const Failed&) const = default;
    };
    using State = std::variant<Readable, AccessDenied, Failed>;

    std::string url; // the Trash folder; also the report's identity
    Kind kind = Kind::home;
    std::optional<std::string> volumeName; // the disk's name to show, when known
    State state;

    const std::string& id() const { return url; }

    // "Your Trash" for the home Trash; for another disk "Trash on " and the
    // volume's name, else the name of the folder the Trash lies in.
    std::string displayName() const;

    bool isReadable() const { return std::holds_alternative<Readable>(state); }
    bool isAccessDenied() const { return std::holds_alternative<AccessDenied>(state); }
    std::optional<std::int64_t> readableItemCount() const;

    bool operator==(const TrashLocationReport&) const = default;
};

template <> struct EnumRawValues<TrashLocationReport::Kind> {
    static constexpr std::array<std::string_view, 2> values{"home", "volume"};
};

} // namespace korvane
