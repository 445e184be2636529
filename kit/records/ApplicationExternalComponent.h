#pragma once

// Something an application installed outside its bundle, which moving the
// bundle to the Trash does not remove. Shown before an uninstall; the user
// must acknowledge that these stay.

#include "support/EnumText.h"
#include "support/Json.h"

#include <array>
#include <string>
#include <string_view>

namespace korvane {

struct ApplicationExternalComponent {
    enum class Kind {
        systemExtension,
        networkExtension,
        kernelExtension,
        privilegedHelper,
        backgroundService,
        installerPackage,
        vendorUninstaller
    };

    Kind kind = Kind::systemExtension;
    // What was found: a file name, a package identifier or a full path.
    std::string detail;

    // "<kind's raw value>:<detail>".
    std::string id() const;
    bool operator==(const ApplicationExternalComponent&) const = default;
};

template <> struct EnumRawValues<ApplicationExternalComponent::Kind> {
    static constexpr std::array<std::string_view, 7> values{
        "systemExtension",   "networkExtension", "kernelExtension",  "privilegedHelper",
        "backgroundService", "installerPackage", "vendorUninstaller"};
};

// Short title and one-sentence explanation shown with a component.
std::string title(ApplicationExternalComponent::Kind kind);
std::string explanation(ApplicationExternalComponent::Kind kind);

// {"kind", "detail"}, both required.
template <> struct JsonCodec<ApplicationExternalComponent> {
    static Json encode(const ApplicationExternalComponent& value);
    static ApplicationExternalComponent decode(const JsonDecoder& decoder);
};

} // namespace korvane
