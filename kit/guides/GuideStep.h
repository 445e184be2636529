#pragma once

#include "guides/GuideCommand.h"
#include "support/EnumText.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One numbered step of a recovery guide. Identified by `number`.
struct GuideStep {
    enum class Kind {
        preparation, // before the Mac is restarted
        action,      // something done in the interface or at the keyboard
        command,     // a step with Terminal commands
        checkpoint,
        afterReturn, // after the Mac has started up normally again
    };

    int number = 0; // 1-based
    std::string title;
    std::string body;
    Kind kind = Kind::action;
    std::vector<GuideCommand> commands; // in the order to type them
    std::optional<std::string> abortNote;

    bool operator==(const GuideStep&) const = default;
};

template <> struct EnumRawValues<GuideStep::Kind> {
    static constexpr std::array<std::string_view, 5> values{"preparation", "action", "command",
                                                            "checkpoint", "afterReturn"};
};

} // namespace korvane
