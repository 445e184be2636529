#pragma once

// The application's information entries: its version numbers and its product
// links. The program's own entries are set when it is built (the project's
// version, the build number and the configured links); tests make their own.
//
// Thread safety: a BundleInfo is an immutable value; main() may be read from
// any thread.

#include "support/Json.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvane::app {

struct BundleInfo {
    // An object of entries ("CFBundleShortVersionString", "CFBundleVersion",
    // "KorvaneSupportURL", ...), each read only when it is text.
    nlohmann::json entries = nlohmann::json::object();

    static const BundleInfo& main();

    // The entry under `key` when it is text; none otherwise.
    std::optional<std::string> text(std::string_view key) const;
};

// The version of the legal documents a user agrees to ("KorvaneTermsVersion":
// the documents' date unless the build names another); empty only for
// entries made without one.
std::string legalTermsVersion(const BundleInfo& info = BundleInfo::main());

// "CFBundleShortVersionString", or "?" when it is missing or not text.
std::string appShortVersion(const BundleInfo& info = BundleInfo::main());
// The short version, a blank and the build number in parentheses, each "?"
// when missing: "1.4.4 (39)", "1.4.4 (?)", "? (?)".
std::string appVersionText(const BundleInfo& info = BundleInfo::main());

// The product links of the Help menu, Settings and the legal pages. Read
// afresh each time; only https addresses are ever offered.
struct ProductLinks {
    std::optional<std::string> support;       // "KorvaneSupportURL"
    std::optional<std::string> privacyPolicy; // "KorvanePrivacyURL"
    std::optional<std::string> releaseNotes;  // "KorvaneReleasesURL"

    bool operator==(const ProductLinks&) const = default;

    static ProductLinks read(const BundleInfo& info = BundleInfo::main());

    // The address under `infoKey` when it is non-empty text that parses as
    // an address with a host and whose scheme is written exactly "https";
    // none otherwise.
    static std::optional<std::string> url(std::string_view infoKey,
                                          const BundleInfo& info = BundleInfo::main());
};

} // namespace korvane::app
