/*
 * Parses the embedded wording document into a catalogue under "en" and, on request, installs it as
 * shared, read-only text.
 */
#include "support/LinuxWording.h"

#include <memory>

namespace korvane {

namespace detail {
std::string_view embeddedLinuxWording(); // generated from the resource
} // namespace detail

std::string_view linuxWordingDocument()
{
    return detail::embeddedLinuxWording();
}

std::expected<TextCatalogue, DecodingError> readLinuxWording()
{
    return TextCatalogue::fromJsonText("en", linuxWordingDocument());
}

std::expected<void, DecodingError> installLinuxWording()
{
    auto wording = readLinuxWording();
    // A failed read returns before installTextWording is called, so nothing is installed.
    if (!wording) {
        return std::unexpected(wording.error());
    }
    installTextWording(std::make_shared<const TextCatalogue>(std::move(*wording)));
    return {};
}

} // namespace korvane
