#pragma once

// An external drive as last seen: any mounted volume other than the startup
// disk and the system's own volumes that the drives pages can show. Identified
// in lists by `id`.

#include "support/EnumText.h"
#include "support/Json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct Drive {
    enum class Kind {
        external,    // local, writable, browsable: the only kind whose folders are measured
        timeMachine, // a Time Machine backup destination
        network,     // not local (an SMB, AFP or NFS share)
        diskImage,   // a mounted disk image or a volume on a virtual device
        readOnly,    // local but not writable: only its capacity is shown
    };

    std::string id;              // the volume's UUID text, or "path:" and the mount path
    std::string name;            // the volume's name, or the mount path's last component
    std::string mountPath;       // where it is mounted
    std::int64_t totalBytes = 0; // 0 when the system did not say
    std::int64_t availableBytes = 0;
    Kind kind = Kind::external;

    // Total minus available, never below zero.
    std::int64_t usedBytes() const;
    bool isMeasurable() const { return kind == Kind::external; }

    // Why a drive's folders are not measured, e.g. "Disk image: not measured";
    // none for external drives.
    static std::optional<std::string> note(Kind kind);

    bool operator==(const Drive&) const = default;
};

template <> struct EnumRawValues<Drive::Kind> {
    static constexpr std::array<std::string_view, 5> values{"external", "timeMachine", "network",
                                                            "diskImage", "readOnly"};
};

// All six fields required; "kind" as its text. Sizes must not be negative.
template <> struct JsonCodec<Drive> {
    static Json encode(const Drive& value);
    static Drive decode(const JsonDecoder& decoder);
};

} // namespace korvane
