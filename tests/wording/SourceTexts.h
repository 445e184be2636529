#pragma once

// The literal texts a C++ source passes to the text functions (localized,
// localizedText, localizedCount, localizedPlural, localizedWithKey, and the
// wrappers that hand a literal pattern on to them), found by
// reading the source as the compiler would read its string literals: adjacent
// literals joined, comments between them skipped, escapes decoded. A call whose
// text is not a literal (a variable, a call) gives nothing.

#include <string>
#include <string_view>
#include <vector>

namespace korvane::wording_test {

struct SourceText {
    std::string function; // "localized", "localizedPlural", …
    std::string text;     // the English text as the program sees it
    int line = 0;         // of the call

    bool operator==(const SourceText&) const = default;
};

std::vector<SourceText> sourceTexts(std::string_view source);

} // namespace korvane::wording_test
