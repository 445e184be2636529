#pragma once

// The Linux wording of the design's English texts: an English catalogue, built
// into the support library from resources/wording/linux-english.json, that
// shows "your computer" for "your Mac", "Show in Files" for "Reveal in Finder",
// "Settings" for "System Settings", the stand-ins of the other system's
// facilities ("search index", "backup snapshots", "local AI models", "read
// permission") and what the Linux desktop offers for steps only a Mac can
// follow. Only a facility with no Linux counterpart (iCloud) keeps its name.
//
// Both programs install it at start; a translator catalogue for another
// language, when installed, still wins over it (see Localized.h).

#include "support/Json.h"
#include "support/Localized.h"

#include <expected>
#include <string_view>

namespace korvane {

// The catalogue's JSON, as TextCatalogue::fromJsonText() reads it.
std::string_view linuxWordingDocument();

// The built-in wording, read.
std::expected<TextCatalogue, DecodingError> readLinuxWording();

// Reads the built-in wording and installs it with installTextWording(). On an
// error nothing is installed and the design's texts are shown.
std::expected<void, DecodingError> installLinuxWording();

} // namespace korvane
