/*
 * Checks that names are joined into an "and" or an "or" list as the given locale writes it. The
 * locale is passed with each call, so the cases don't depend on the language of the machine.
 */
#include "support/ListText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane::list_text_test {
namespace {

TEST(ListTextTest, joinsNamesByTheLocaleRules)
{
    struct Case {
        const char* name;
        std::vector<std::string> names;
        std::string locale;
        std::string expected;
    };
    // en_US puts a comma before the last "and", en_GB doesn't. Names that look like pattern
    // placeholders must come out as typed, not be filled in again, and a byte that isn't UTF-8
    // becomes U+FFFD.
    const Case cases[] = {
        {"none", {}, "en_US", ""},
        {"one", {"Photos"}, "en_US", "Photos"},
        {"two", {"Photos", "Mail"}, "en_US", "Photos and Mail"},
        {"three, serial comma",
         {"Photos", "Mail", "Messages"},
         "en_US",
         "Photos, Mail, and Messages"},
        {"three, British", {"Photos", "Mail", "Messages"}, "en_GB", "Photos, Mail and Messages"},
        {"three, French", {"Photos", "Mail", "Messages"}, "fr", "Photos, Mail et Messages"},
        {"three, German", {"Photos", "Mail", "Messages"}, "de_DE", "Photos, Mail und Messages"},
        {"pattern characters stay text", {"{0}", "{1}'s"}, "en_US", "{0} and {1}'s"},
        {"invalid bytes", {"a\xff", "b"}, "en_US", "a\uFFFD and b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ListText::conjunction(c.names, {c.locale, "UTC"}), c.expected);
    }
}

TEST(ListTextTest, orListsFollowTheLocaleToo)
{
    const std::vector<std::string> three{"Heroic", "Steam", "Whisky"};
    EXPECT_EQ(ListText::disjunction(three, {"en_US", "UTC"}), "Heroic, Steam, or Whisky");
    // This has to run before the "and" list below: both use en_GB, so a pattern kept by locale
    // alone would put "or" there.
    EXPECT_EQ(ListText::disjunction(three, {"en_GB", "UTC"}), "Heroic, Steam or Whisky");
    EXPECT_EQ(ListText::disjunction(std::vector<std::string>{"Steam"}, {"en_US", "UTC"}), "Steam");
    // The "and" lists of the same locale are not disturbed by the "or" ones.
    EXPECT_EQ(ListText::conjunction(three, {"en_GB", "UTC"}), "Heroic, Steam and Whisky");
}

} // namespace
} // namespace korvane::list_text_test
