#pragma once

// A test environment for the areas whose tests read English texts: numbers
// and dates formatted as in the United States, in UTC, and no catalogue,
// whatever the machine's settings. An area's tests register it once:
//
//     [[maybe_unused]] const auto* const environment =
//         ::testing::AddGlobalTestEnvironment(new korvane::testing::EnglishTexts);

#include "support/Localized.h"
#include "support/TextLocale.h"

#include <gtest/gtest.h>

namespace korvane::testing {

class EnglishTexts : public ::testing::Environment {
public:
    void SetUp() override
    {
        TextLocale::setCurrent({"en_US", "UTC"});
        installTextCatalogue(nullptr);
    }
};

} // namespace korvane::testing
