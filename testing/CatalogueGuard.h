#pragma once

// Installs a text catalogue for the length of a test (or of a scope in it) and
// puts back the one that was installed before.

#include "support/Localized.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>

namespace korvane::testing {

class CatalogueGuard {
public:
    // `json` as TextCatalogue::fromJsonText() reads it; none installs no catalogue.
    explicit CatalogueGuard(std::string languageCode, std::string_view json = {})
        : m_previous(installedTextCatalogue())
    {
        if (json.empty()) {
            installTextCatalogue(nullptr);
            return;
        }
        auto catalogue = TextCatalogue::fromJsonText(std::move(languageCode), json);
        EXPECT_TRUE(catalogue.has_value()) << catalogue.error().description();
        if (catalogue) {
            installTextCatalogue(std::make_shared<const TextCatalogue>(std::move(*catalogue)));
        }
    }
    ~CatalogueGuard() { installTextCatalogue(m_previous); }
    CatalogueGuard(const CatalogueGuard&) = delete;
    CatalogueGuard& operator=(const CatalogueGuard&) = delete;

private:
    std::shared_ptr<const TextCatalogue> m_previous;
};

} // namespace korvane::testing
