/*
 * Checks the JSON form of the helper's errors in both directions. An error is written as a domain,
 * a code and a userInfo object with the optional POSIX code, and reading it back must give an
 * equal error. A wrong domain or code makes the whole object unreadable, while a bad POSIX code
 * costs only that detail.
 */
#include "helper-core/PrivilegedHelperError.h"

#include <gtest/gtest.h>

namespace korvane::privileged_helper_error_test {
namespace {

using Code = PrivilegedHelperErrorCode;
using nlohmann::json;

TEST(PrivilegedHelperErrorTest, everyCodeRoundTripsWithAndWithoutAPosixCode)
{
    // Adding a code means changing this count and the refusal of 16 in the next test.
    ASSERT_EQ(allPrivilegedHelperErrorCodes.size(), 15u);
    for (std::size_t i = 0; i < allPrivilegedHelperErrorCodes.size(); ++i) {
        const Code code = allPrivilegedHelperErrorCodes[i];
        // The list is in numeric order without gaps, starting at 1, so index 14 holds code 15.
        EXPECT_EQ(static_cast<int>(code), static_cast<int>(i) + 1);
        for (const auto posix : {std::optional<std::int32_t>{}, std::optional<std::int32_t>{13}}) {
            const PrivilegedHelperError error{code, "Something happened.", posix};
            const json wire = error.wireForm();
            EXPECT_EQ(wire["domain"], "KorvanePrivilegedHelper");
            EXPECT_EQ(wire["code"], static_cast<int>(i) + 1);
            // Without a POSIX code the key is absent, not null.
            EXPECT_EQ(wire["userInfo"].contains("KorvanePOSIXCode"), posix.has_value());
            EXPECT_EQ(PrivilegedHelperError::fromWireForm(wire), error);
        }
    }
    // The wire code comes from the enumerator; the 13 passed here is the POSIX code and goes to
    // userInfo.
    EXPECT_EQ(PrivilegedHelperError({Code::helperMisconfigured, "x", 13}).wireForm()["code"], 13);
}

TEST(PrivilegedHelperErrorTest, objectsOfOtherDomainsOrCodesDecodeToNothing)
{
    const auto wire = [](json domain, json code) {
        return json{
            {"domain", domain}, {"code", code}, {"userInfo", {{"NSLocalizedDescription", "m"}}}};
    };
    EXPECT_FALSE(PrivilegedHelperError::fromWireForm(wire("KorvanePrivilegedHelper", 0)));
    EXPECT_FALSE(PrivilegedHelperError::fromWireForm(wire("KorvanePrivilegedHelper", 16)));
    EXPECT_FALSE(PrivilegedHelperError::fromWireForm(wire("KorvanePrivilegedHelper", -1)));
    EXPECT_FALSE(PrivilegedHelperError::fromWireForm(wire("KorvanePrivilegedHelper", "3")));
    // This is 2^64 − 1, which would turn into −1 if forced into a signed type.
    EXPECT_FALSE(PrivilegedHelperError::fromWireForm(
        wire("KorvanePrivilegedHelper", 18446744073709551615u)));
    EXPECT_FALSE(PrivilegedHelperError::fromWireForm(wire("NSPOSIXErrorDomain", 3)));
    EXPECT_FALSE(PrivilegedHelperError::fromWireForm(json::array()));
}

TEST(PrivilegedHelperErrorTest, aPosixCodeThatIsNotAWholeNumberInRangeIsDropped)
{
    // Narrowed to 32 bits, 4294967296 would become 0 and 18446744073709551603 would become −13,
    // both plausible but wrong.
    for (const json& posix :
         {json("13"), json(13.5), json(4294967296LL), json(18446744073709551603u)}) {
        json wire = PrivilegedHelperError{Code::moveFailed, "m", std::nullopt}.wireForm();
        wire["userInfo"]["KorvanePOSIXCode"] = posix;
        const auto decoded = PrivilegedHelperError::fromWireForm(wire);
        ASSERT_TRUE(decoded) << posix;
        EXPECT_EQ(decoded->posixCode, std::nullopt) << posix;
        EXPECT_EQ(decoded->message, "m");
    }
}

} // namespace
} // namespace korvane::privileged_helper_error_test
