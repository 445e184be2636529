#pragma once

// The recovery guides: the Apple Intelligence guide, built from the facts of
// this Mac, and the fixed guides for storage that belongs to the system, its
// package managers, Apple's apps, cloud providers, virtualisation and
// container tools, local AI models, games and developer tools.
// Pure functions of their arguments, the current locale and the installed
// texts.

#include "guides/RecoveryGuide.h"
#include "guides/RecoveryGuideContext.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvane::RecoveryGuideGenerator {

inline constexpr std::string_view appleIntelligenceGuideID = "apple-intelligence-recovery";
// The folder under /Users/Shared that the Apple Intelligence guide moves the
// models into.
inline constexpr std::string_view holdingFolderName = "Korvane Holding";

// The guide that moves the Apple Intelligence model groups out of the
// protected asset folder from macOS Recovery. Always a guide; it does not
// apply before macOS 15 or when no model group was found.
RecoveryGuide appleIntelligenceGuide(const RecoveryGuideContext& context);

// One of the fixed guides by its exact identifier (case-sensitive, no
// trimming); none for any other, the Apple Intelligence one included.
std::optional<RecoveryGuide> guide(std::string_view id, Date generatedAt);

// `text` in single quotes for a POSIX shell, every single quote in it written
// as '\'' so that the shell reads the text back unchanged.
std::string shellQuoted(std::string_view text);

// The command that moves one model group from `assetsPath` into `holdingPath`.
GuideCommand modelGroupMoveCommand(const AIAssetGroup& group, std::string_view assetsPath,
                                   std::string_view holdingPath);

} // namespace korvane::RecoveryGuideGenerator
