#include "records/Uuid.h"

#include <gtest/gtest.h>
#include <unordered_set>

namespace korvane::uuid_test {
namespace {

TEST(UuidTest, textFormIsUpperCaseAndReadsEitherCase)
{
    const auto lower = Uuid::fromText("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    const auto upper = Uuid::fromText("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    ASSERT_TRUE(lower);
    ASSERT_TRUE(upper);
    EXPECT_EQ(*lower, *upper);
    EXPECT_EQ(lower->text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(lower->bytes[0], 0xE6);
    EXPECT_EQ(lower->bytes[15], 0x5F);
}

TEST(UuidTest, refusesTextThatIsNotAUuid)
{
    const struct {
        const char* name;
        std::string_view text;
    } cases[] = {
        {"empty", ""},
        {"no hyphens", "E621E1F8C36C495A93FC0C247A3E6E5F"},
        {"braces", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}"},
        {"hyphen moved", "E621E1F-8C36C-495A-93FC-0C247A3E6E5F"},
        {"not hex", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
        {"too short", "E621E1F8-C36C-495A-93FC-0C247A3E6E5"},
        {"too long", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0"},
        {"trailing space", "E621E1F8-C36C-495A-93FC-0C247A3E6E5 "},
        {"sign in a digit pair", "+621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Uuid::fromText(c.text));
    }
}

TEST(UuidTest, randomIdentifiersAreVersionFourAndDistinct)
{
    std::unordered_set<Uuid> seen;
    for (int i = 0; i < 64; ++i) {
        const Uuid uuid = Uuid::random();
        EXPECT_EQ(uuid.bytes[6] >> 4, 4);
        EXPECT_EQ(uuid.bytes[8] >> 6, 2);
        EXPECT_EQ(Uuid::fromText(uuid.text()), uuid);
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 64u);
}

TEST(UuidTest, jsonIsTheTextAndRejectsOtherValues)
{
    const Uuid uuid = *Uuid::fromText("00000000-0000-0000-0000-0000000000ab");
    EXPECT_EQ(toJson(uuid), Json("00000000-0000-0000-0000-0000000000AB"));
    EXPECT_EQ(fromJson<Uuid>(Json("00000000-0000-0000-0000-0000000000ab")), uuid);

    const auto notAUuid = fromJson<Uuid>(Json("not-a-uuid"));
    ASSERT_FALSE(notAUuid);
    EXPECT_EQ(notAUuid.error().kind, DecodingError::Kind::dataCorrupted);
    const auto number = fromJson<Uuid>(Json(42));
    ASSERT_FALSE(number);
    EXPECT_EQ(number.error().kind, DecodingError::Kind::typeMismatch);
}

} // namespace
} // namespace korvane::uuid_test
