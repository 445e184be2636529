#pragma once

// Installs a platform wording for the length of a test (or of a scope in it)
// and puts back the one that was installed before: the Linux wording, which
// every test executable starts with.

#include "support/Localized.h"

#include <gtest/gtest.h>
#include <memory>
#include <string_view>

namespace korvane::testing {

class WordingGuard {
public:
    // `json` as TextCatalogue::fromJsonText() reads it; none installs no
    // wording, so the design's texts are shown.
    explicit WordingGuard(std::string_view json = {})
        : m_previous(installedTextWording())
    {
        if (json.empty()) {
            installTextWording(nullptr);
            return;
        }
        auto wording = TextCatalogue::fromJsonText("en", json);
        EXPECT_TRUE(wording.has_value()) << wording.error().description();
        if (wording) {
            installTextWording(std::make_shared<const TextCatalogue>(std::move(*wording)));
        }
    }
    ~WordingGuard() { installTextWording(m_previous); }
    WordingGuard(const WordingGuard&) = delete;
    WordingGuard& operator=(const WordingGuard&) = delete;

private:
    std::shared_ptr<const TextCatalogue> m_previous;
};

} // namespace korvane::testing
