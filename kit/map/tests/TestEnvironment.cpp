// Every test of this area reads English texts and formats numbers and dates
// as in the United States in UTC, whatever the machine's settings.

#include "support/Localized.h"
#include "support/TextLocale.h"

#include <gtest/gtest.h>

namespace {

class EnglishTexts : public ::testing::Environment {
public:
    void SetUp() override
    {
        korvane::TextLocale::setCurrent({"en_US", "UTC"});
        korvane::installTextCatalogue(nullptr);
    }
};

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new EnglishTexts);

} // namespace
