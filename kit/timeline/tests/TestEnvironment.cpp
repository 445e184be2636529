// Every test of this area reads English texts and formats numbers and dates
// as in the United States in UTC, whatever the machine's settings.

#include "testing/EnglishTexts.h"

namespace {

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new korvane::testing::EnglishTexts);

} // namespace
