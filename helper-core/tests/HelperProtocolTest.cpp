#include "helper-core/HelperProtocol.h"

#include "helper-core/HelperFrame.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvane::helper_protocol_test {
namespace {

using namespace std::chrono_literals;

TEST(HelperProtocolTest, requestsAndRepliesRoundTripWithFileNamesAsBytes)
{
    const std::string oddName = std::string("Caf\xE9", 4) + ".app"; // Latin-1, not UTF-8
    for (const HelperRequest& request :
         {HelperRequest{HelperCall::helperVersion, 0, {}, {}},
          HelperRequest{HelperCall::validateApplication, 3, "Foo.app", "com.example.foo"},
          HelperRequest{HelperCall::moveApplicationToTrash, 1, oddName, "com.example.foo"},
          HelperRequest{HelperCall::moveApplicationToTrash, 1, "Foo.app", "com.example.foo",
                        "/home/ann/data/" + oddName + "/Trash"},
          HelperRequest{
              HelperCall::validateApplication, 1, "Quokka.AppImage", "", {}, ItemIdentity{-1, 1}},
          HelperRequest{HelperCall::moveApplicationToTrash, 1, oddName, "org.example.Quokka",
                        "/home/ann/.local/share/Trash", ItemIdentity{INT64_MAX, UINT64_MAX}},
          HelperRequest{HelperCall::spotlightIndexSize, 0, {}, {}}}) {
        EXPECT_EQ(HelperRequest::decoded(request.encoded()), request) << request.encoded();
    }
    // A bundle's request is the same text as before images could be named,
    // so a helper of either age reads it alike.
    EXPECT_EQ(
        (HelperRequest{HelperCall::validateApplication, 1, "Foo.app", "com.example.foo"}.encoded()),
        R"({"bundleIdentifier":"com.example.foo","bundleName":"Foo.app",)"
        R"("call":"validateApplication","root":1})");
    EXPECT_EQ((HelperRequest{HelperCall::moveApplicationToTrash, 3, "Q", "", {}, ItemIdentity{2, 3}}
                   .encoded()),
              R"({"applicationImage":{"device":2,"inode":3},"bundleIdentifier":"",)"
              R"("bundleName":"Q","call":"moveApplicationToTrash","root":3})");
    const HelperReply moved{std::nullopt, "/home/ann/.local/share/Trash/files/" + oddName,
                            std::nullopt, std::nullopt};
    EXPECT_EQ(HelperReply::decoded(moved.encoded(), HelperCall::moveApplicationToTrash), moved);
    const HelperReply refused{std::nullopt, std::nullopt, std::nullopt,
                              PrivilegedHelperError{PrivilegedHelperErrorCode::symbolicLink,
                                                    oddName + " is a link.", 40}};
    const auto decoded = HelperReply::decoded(refused.encoded(), HelperCall::validateApplication);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->error->code, PrivilegedHelperErrorCode::symbolicLink);
    EXPECT_EQ(decoded->error->posixCode, 40);
}

TEST(HelperProtocolTest, textThatIsNotARequestOrNotAReplyToTheCallIsRefused)
{
    for (const std::string_view text :
         {"", "[]", "{}", "{\"call\":\"format\"}", "{\"call\":1}",
          "{\"call\":\"validateApplication\",\"root\":1,\"bundleName\":\"a.app\"}",
          "{\"call\":\"validateApplication\",\"root\":\"1\",\"bundleName\":\"a.app\","
          "\"bundleIdentifier\":\"a.b\"}",
          "{\"call\":\"moveApplicationToTrash\",\"root\":1.5,\"bundleName\":\"a.app\","
          "\"bundleIdentifier\":\"a.b\"}",
          "{\"call\":\"moveApplicationToTrash\",\"root\":1,\"bundleName\":\"a.app\","
          "\"bundleIdentifier\":\"a.b\",\"trashDirectory\":7}",
          "{\"call\":\"moveApplicationToTrash\",\"root\":1,\"bundleName\":\"a.app\","
          "\"bundleIdentifier\":\"a.b\",\"trashDirectory\":\"\"}",
          // An image's identity that is not two whole numbers in range.
          R"({"call":"validateApplication","root":1,"bundleName":"a","bundleIdentifier":"",)"
          R"("applicationImage":null})",
          R"({"call":"validateApplication","root":1,"bundleName":"a","bundleIdentifier":"",)"
          R"("applicationImage":{"device":1}})",
          R"({"call":"validateApplication","root":1,"bundleName":"a","bundleIdentifier":"",)"
          R"("applicationImage":{"device":1,"inode":-2}})",
          R"({"call":"validateApplication","root":1,"bundleName":"a","bundleIdentifier":"",)"
          R"("applicationImage":{"device":1,"inode":2.5}})",
          R"({"call":"moveApplicationToTrash","root":1,"bundleName":"a","bundleIdentifier":"",)"
          R"("applicationImage":{"device":9223372036854775808,"inode":2}})",
          R"({"call":"moveApplicationToTrash","root":1,"bundleName":"a","bundleIdentifier":"",)"
          R"("applicationImage":{"device":"1","inode":2}})"}) {
        EXPECT_FALSE(HelperRequest::decoded(text)) << text;
    }
    const auto notAReply = [](std::string_view text, HelperCall call) {
        return !HelperReply::decoded(text, call).has_value();
    };
    EXPECT_TRUE(notAReply("{}", HelperCall::helperVersion));
    EXPECT_TRUE(notAReply("{}", HelperCall::moveApplicationToTrash));
    EXPECT_TRUE(notAReply("{}", HelperCall::spotlightIndexSize));
    EXPECT_TRUE(notAReply("{\"bytes\":1,\"error\":{\"domain\":\"KorvanePrivilegedHelper\","
                          "\"code\":15}}",
                          HelperCall::spotlightIndexSize));
    EXPECT_TRUE(notAReply("{\"error\":{\"domain\":\"Other\",\"code\":1}}",
                          HelperCall::validateApplication));
    EXPECT_FALSE(notAReply("{}", HelperCall::validateApplication));
}

TEST(HelperFrameTest, framesArriveWholeAndOversizedOrCutFramesAreRefused)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const std::string big(maximumFrameBytes, 'x');
    ASSERT_TRUE(writeFrame(pair[0], "{\"a\":1}"));
    EXPECT_EQ(readFrame(pair[1], 1s), "{\"a\":1}");
    EXPECT_EQ(writeFrame(pair[0], big + "x").error(), FrameError::tooLarge);

    // A length above the limit is refused before anything is read.
    const unsigned char oversized[4] = {0x00, 0x01, 0x00, 0x01};
    ASSERT_EQ(::write(pair[0], oversized, 4), 4);
    EXPECT_EQ(readFrame(pair[1], 1s).error(), FrameError::tooLarge);

    // Half a frame, then silence, then the end.
    const unsigned char header[4] = {0, 0, 0, 10};
    ASSERT_EQ(::write(pair[0], header, 4), 4);
    EXPECT_EQ(readFrame(pair[1], 50ms).error(), FrameError::timedOut);
    ::close(pair[0]);
    EXPECT_EQ(readFrame(pair[1], 1s).error(), FrameError::closed);
    ::close(pair[1]);
}

} // namespace
} // namespace korvane::helper_protocol_test
