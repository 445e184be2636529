#pragma once

// A storage clean-up that only the user can carry out by hand: a titled,
// numbered procedure with the exact commands to type, what each does, what to
// expect, what to do if it fails, and how to stop or undo. Computed on demand,
// never stored; the kit never runs its commands.

#include "guides/GuideStep.h"
#include "support/Date.h"

#include <cstddef>
#include <string>
#include <vector>

namespace korvane {

struct RecoveryGuide {
    // Whether the procedure applies to this Mac; when not, the sentence says why.
    struct Applicability {
        bool applicable = true;
        std::string reason; // not applicable only

        static Applicability notApplicable(std::string reason)
        {
            return Applicability{false, std::move(reason)};
        }

        bool operator==(const Applicability&) const = default;
    };

    std::string id;
    std::string title;
    Date generatedAt;
    Applicability applicability;
    std::string summary; // empty when the guide does not apply
    std::string whyManual;
    std::vector<std::string> disclaimers;
    std::vector<GuideStep> steps;
    std::vector<std::string> abortInstructions; // "Stopping at any point"
    std::vector<std::string> undoInstructions;  // "Undoing the change"
    bool requiresRecovery = false;              // carried out in macOS Recovery

    // Longest QR text in UTF-8 bytes, the cut-off marker line included.
    static constexpr std::size_t qrTextLimit = 2200;

    // The whole guide as plain lines for printing: title, the date in the
    // current locale's long date and short time, summary, why it is manual,
    // the disclaimers as bullets, each step with its commands indented by
    // four spaces and its abort note, then the stop and undo sections when
    // they have instructions. Lines joined by "\n", none after the last.
    std::string printableText() const;

    // The title, each step's number and title with its commands indented by
    // two spaces, and the closing stop line. When that is longer than
    // qrTextLimit bytes, it is cut at a character (grapheme) boundary so that
    // the kept text, a line feed and "…(see printed guide)" fit in the limit.
    std::string qrText() const;

    bool operator==(const RecoveryGuide&) const = default;
};

} // namespace korvane
