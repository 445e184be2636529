#include "components/HomePresentation.h"

#include "support/Localized.h"
#include "text/ByteFormat.h"

namespace korvane::app {

std::optional<std::string> HomePresentation::Storage::Part::cleanableText() const
{
    if (cleanableBytes <= 0)
        return std::nullopt;
    return localized("%@ can be cleaned up",
                     "Storage legend: how much of a group can be cleaned up",
                     {ByteFormat::estimate(cleanableBytes)});
}

std::string HomePresentation::Storage::Part::accessibilityLabel() const
{
    std::string label =
        localized("%@, %@", "VoiceOver: a storage group's name and its size", {title, shown});
    if (const auto cleanable = cleanableText())
        label += ", " + *cleanable;
    return label;
}

std::vector<HomePresentation::Storage::Part> HomePresentation::Storage::cleanableParts() const
{
    std::vector<Part> out;
    for (const Part& part : parts)
        if (part.cleanableBytes > 0)
            out.push_back(part);
    return out;
}

} // namespace korvane::app
