/*
 * Checks that a recovery session survives being written to JSON text and read back, and that
 * decoding rejects incomplete or invalid input. The first test fixes the written keys; the second
 * builds JSON by hand to pin down the kind and path of each error.
 */
#include "records/RecoverySession.h"

#include "HistoryRecordTesting.h"

#include <gtest/gtest.h>

namespace korvane::recovery_session_test {
namespace {

using korvane::testing::decodingErrorOf;
using korvane::testing::keysOf;
using korvane::testing::throughJsonText;
using korvane::testing::uuidNumber;

TEST(RecoverySessionTest, roundTripsWithAndWithoutAssetBytes)
{
    // The half second in the date must survive too; .5 has an exact binary form, so comparing for
    // equality is sound.
    RecoverySession session{uuidNumber(9),
                            Date{1'700'000'000.5},
                            "Reclaim model storage",
                            "ai.models",
                            120'000'000'000,
                            8'000'000'000,
                            {"Writing Tools", "Image Playground"},
                            "23E224"};
    EXPECT_EQ(throughJsonText(session), session);

    // The two empty values are written differently: absent asset bytes leave out their key, while
    // an empty group list stays as an empty array. The list has to be written, because decoding
    // requires its key.
    session.assetBytesBefore.reset();
    session.assetGroupsBefore.clear();
    const Json json = toJson(session);
    EXPECT_FALSE(json.contains("assetBytesBefore"));
    EXPECT_EQ(json["assetGroupsBefore"], Json::array());
    EXPECT_EQ(keysOf(json),
              (std::vector<std::string>{"assetGroupsBefore", "availableBytesBefore", "createdAt",
                                        "guideTitle", "id", "osBuild", "ruleID"}));
    EXPECT_EQ(throughJsonText(session), session);
}

TEST(RecoverySessionTest, decodingRefusesMissingAndBadValues)
{
    // This holds the shared members without braces, so each row can append its own and close the
    // object. Each row has a single flaw, which makes the reported path unambiguous.
    const std::string valid = R"("id":"00000000-0000-0000-0000-000000000009","createdAt":1,)"
                              R"("guideTitle":"G","ruleID":"r","osBuild":"23E224")";
    using Kind = DecodingError::Kind;
    const struct {
        const char* name;
        std::string text;
        Kind kind;
        const char* at;
    } cases[] = {
        {"no asset groups", "{" + valid + R"(,"availableBytesBefore":1})", Kind::keyNotFound,
         "assetGroupsBefore"},
        {"no available bytes", "{" + valid + R"(,"assetGroupsBefore":[]})", Kind::keyNotFound,
         "availableBytesBefore"},
        {"negative asset bytes",
         "{" + valid + R"(,"availableBytesBefore":1,"assetGroupsBefore":[],"assetBytesBefore":-2})",
         Kind::dataCorrupted, "assetBytesBefore"},
        {"fractional available bytes",
         "{" + valid + R"(,"availableBytesBefore":1.5,"assetGroupsBefore":[]})",
         Kind::dataCorrupted, "availableBytesBefore"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = decodingErrorOf<RecoverySession>(c.text);
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_EQ(error.codingPath, c.at);
    }
    // An explicit null for the asset bytes reads like a missing key. This successful decode also
    // shows that the shared members are valid, so the errors above come from what each row adds or
    // omits.
    const auto withNull = decodeJsonText<RecoverySession>(
        "{" + valid +
        R"(,"availableBytesBefore":1,"assetGroupsBefore":[],"assetBytesBefore":null})");
    ASSERT_TRUE(withNull);
    EXPECT_FALSE(withNull->assetBytesBefore);
}

} // namespace
} // namespace korvane::recovery_session_test
