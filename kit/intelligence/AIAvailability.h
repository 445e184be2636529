#pragma once

// What the system says about Apple Intelligence, with its short label and the
// sentence that explains it, and the on/off reading of it.
//
// On this platform the system has no such report: the application passes
// `unknown` with a sentence that says so.

#include <string>

namespace korvane {

// The on/off reading of an availability.
enum class AISwitchState { on, off, unknown, notEligible };

struct AIAvailability {
    enum class Kind {
        available,          // the system language model is available
        notEnabled,         // turned off
        deviceNotEligible,  // this machine cannot run it
        modelNotReady,      // turned on, models still downloading
        requiresNewerMacOS, // the system is too old to report the status
        unknown,            // a status not recognised; `text` is the sentence to show
    };

    Kind kind = Kind::unknown;
    std::string text; // unknown only

    static AIAvailability of(Kind kind) { return AIAvailability{kind, {}}; }
    static AIAvailability unknown(std::string sentence)
    {
        return AIAvailability{Kind::unknown, std::move(sentence)};
    }

    // "On", "Off", "Not supported on this Mac", "On — models still
    // downloading", "Can't be checked on this macOS version", "Unknown".
    std::string statusLabel() const;
    // One sentence on where the status comes from; for unknown the carried
    // text, unchanged.
    std::string explanation() const;
    // available and modelNotReady are on, notEnabled off, deviceNotEligible
    // notEligible, the rest unknown.
    AISwitchState switchState() const;

    bool operator==(const AIAvailability&) const = default;
};

} // namespace korvane
