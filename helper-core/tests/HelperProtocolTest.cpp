/*
 * Holds the wire text and the socket frames between a program and its helper to their exact shape.
 * Requests and replies are encoded, decoded again and compared whole, then damaged texts are
 * decoded and must give nothing. A reply's text does not name the call it answers, so the tests
 * pass the call to the decoder, and the same text can be a reply to one call and none to another.
 * The frame tests use real socket pairs, where each read consumes what the step before it wrote,
 * so the order of writes and reads within a test matters.
 */
#include "helper-core/HelperProtocol.h"

#include "helper-core/HelperFrame.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane::helper_protocol_test {
namespace {

using namespace std::chrono_literals;

TEST(HelperProtocolTest, requestsAndRepliesRoundTripWithFileNamesAsBytes)
{
    // The byte E9 cannot stand alone in UTF-8, so this name checks that the JSON text carries file
    // names as raw bytes. Encoding must neither fail on it nor replace it.
    const std::string oddName = std::string("Caf\xE9", 4) + ".app"; // Latin-1, not UTF-8
    // The identities cover the ends of their types: device 0 with inode 1, then INT64_MAX with
    // UINT64_MAX. Inode 0 is left out because the decoder refuses it, as the next test shows.
    for (const HelperRequest& request :
         {HelperRequest{HelperCall::helperVersion, 0, {}, {}},
          HelperRequest{HelperCall::validateApplication, 3, "Foo.app", "com.example.foo"},
          HelperRequest{HelperCall::moveApplicationToTrash, 1, oddName, "com.example.foo"},
          HelperRequest{HelperCall::moveApplicationToTrash, 1, "Foo.app", "com.example.foo",
                        "/home/ann/data/" + oddName + "/Trash"},
          HelperRequest{
              HelperCall::validateApplication, 1, "Quokka.AppImage", "", {}, ItemIdentity{0, 1}},
          HelperRequest{HelperCall::moveApplicationToTrash, 1, oddName, "org.example.Quokka",
                        "/home/ann/.local/share/Trash", ItemIdentity{INT64_MAX, UINT64_MAX}},
          HelperRequest{HelperCall::spotlightIndexSize, 0, {}, {}}}) {
        // Whole requests are compared, so a field that the encoder drops or the decoder forgets
        // shows up as a difference here.
        EXPECT_EQ(HelperRequest::decoded(request.encoded()), request) << request.encoded();
    }
    // A bundle's request is the same text as before images could be named,
    // so a helper of either age reads it alike.
    EXPECT_EQ(
        (HelperRequest{HelperCall::validateApplication, 1, "Foo.app", "com.example.foo"}.encoded()),
        R"({"bundleIdentifier":"com.example.foo","bundleName":"Foo.app",)"
        R"("call":"validateApplication","root":1})");
    // Fields that were not given are left out instead of being written as null or as empty text:
    // there is no trashDirectory here, and no applicationImage in the bundle's text above. An
    // empty bundleIdentifier is still written.
    EXPECT_EQ((HelperRequest{HelperCall::moveApplicationToTrash, 3, "Q", "", {}, ItemIdentity{2, 3}}
                   .encoded()),
              R"({"applicationImage":{"device":2,"inode":3},"bundleIdentifier":"",)"
              R"("bundleName":"Q","call":"moveApplicationToTrash","root":3})");
    // The fields are filled by position. The second carries the path in the Trash, here with the
    // byte that is not UTF-8, and the fourth is the error.
    const HelperReply moved{std::nullopt, "/home/ann/.local/share/Trash/files/" + oddName,
                            std::nullopt, std::nullopt};
    // Decoding needs the call because the text alone does not settle whether it is an answer: "{}"
    // answers validateApplication but not moveApplicationToTrash.
    EXPECT_EQ(HelperReply::decoded(moved.encoded(), HelperCall::moveApplicationToTrash), moved);
    const HelperReply refused{std::nullopt, std::nullopt, std::nullopt,
                              PrivilegedHelperError{PrivilegedHelperErrorCode::symbolicLink,
                                                    oddName + " is a link.", 40}};
    // The message contains the odd byte too, so a decoder that insisted on UTF-8 would lose the
    // whole refusal. Only the code and the POSIX code are compared below.
    const auto decoded = HelperReply::decoded(refused.encoded(), HelperCall::validateApplication);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->error->code, PrivilegedHelperErrorCode::symbolicLink);
    EXPECT_EQ(decoded->error->posixCode, 40);
}

TEST(HelperProtocolTest, textThatIsNotARequestOrNotAReplyToTheCallIsRefused)
{
    // The first texts are no object or name no known call; the later ones name a real call with a
    // field missing, of the wrong type or out of range. A number in quotes is not converted, so
    // root "1" is refused. An absent trashDirectory is fine, but an empty one is not. Device
    // 9223372036854775808 is INT64_MAX + 1, one more than the largest device that round-trips
    // above.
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
          R"("applicationImage":{"device":"1","inode":2}})",
          R"({"call":"moveApplicationToTrash","root":1,"bundleName":"a","bundleIdentifier":"",)"
          R"("applicationImage":{"device":-1,"inode":2}})",
          R"({"call":"moveApplicationToTrash","root":1,"bundleName":"a","bundleIdentifier":"",)"
          R"("applicationImage":{"device":1,"inode":0}})"}) {
        EXPECT_FALSE(HelperRequest::decoded(text)) << text;
    }
    // True when the text is refused as an answer to this call. The call is a parameter because it
    // decides which fields must be there.
    const auto notAReply = [](std::string_view text, HelperCall call) {
        return !HelperReply::decoded(text, call).has_value();
    };
    // A version call has to be answered by a version or an error, so an empty object says nothing.
    EXPECT_TRUE(notAReply("{}", HelperCall::helperVersion));
    // A version call refused is answered by its error alone.
    const std::string refusal =
        R"({"error":{"domain":"KorvanePrivilegedHelper","code":15,"message":"Try again."}})";
    const auto refused = HelperReply::decoded(refusal, HelperCall::helperVersion);
    ASSERT_TRUE(refused) << refusal;
    // The caller can tell a refusal from an answer because the version stays empty beside the
    // error.
    EXPECT_TRUE(refused->error && !refused->version);
    // Dropping the refusal's opening brace joins the two pieces into one object,
    // {"version":"1.0","error":{...}}. A reply that both succeeds and fails is refused.
    EXPECT_TRUE(notAReply(R"({"version":"1.0",)" + refusal.substr(1), HelperCall::helperVersion));
    EXPECT_TRUE(notAReply("{}", HelperCall::moveApplicationToTrash));
    EXPECT_TRUE(notAReply("{}", HelperCall::spotlightIndexSize));
    // The same rule holds for a size: bytes and an error exclude each other.
    EXPECT_TRUE(notAReply("{\"bytes\":1,\"error\":{\"domain\":\"KorvanePrivilegedHelper\","
                          "\"code\":15}}",
                          HelperCall::spotlightIndexSize));
    // A size is a count of bytes: never negative, fractional or past 63 bits.
    for (const std::string_view bytes :
         {"-1123", "-1", "1.5", "9223372036854775808", "\"12\"", "null", "true"}) {
        // 9223372036854775808 is one more than INT64_MAX, which the loop below accepts. Reading it
        // into a signed 64-bit number without a range check could turn it negative.
        EXPECT_TRUE(
            notAReply("{\"bytes\":" + std::string(bytes) + "}", HelperCall::spotlightIndexSize))
            << bytes;
    }
    // Both ends of the range are valid sizes. Zero in particular has to arrive as a size of 0 and
    // not as a missing one.
    for (const std::int64_t bytes : {std::int64_t{0}, std::int64_t{4368}, INT64_MAX}) {
        const auto reply = HelperReply::decoded("{\"bytes\":" + std::to_string(bytes) + "}",
                                                HelperCall::spotlightIndexSize);
        ASSERT_TRUE(reply) << bytes;
        EXPECT_EQ(reply->bytes, bytes);
    }
    // An error of another domain must refuse the whole reply. If it were merely ignored, what
    // remained would be an empty object, which the next check reads as success.
    EXPECT_TRUE(notAReply("{\"error\":{\"domain\":\"Other\",\"code\":1}}",
                          HelperCall::validateApplication));
    // Validation has nothing to report when it succeeds, so an empty object is its complete
    // answer.
    EXPECT_FALSE(notAReply("{}", HelperCall::validateApplication));
}

// The reply to systemPlaceSizes as the helper writes it, and each way of
// damaging one field that no helper writes: refused as no reply, never
// thrown and never read as another value.
TEST(HelperProtocolTest, placeSizesRepliesAreReadOnlyInTheHelpersOwnShape)
{
    using Snapshot = SnapshotLayout::Snapshot;
    HelperReply written;
    // Three kinds of result are covered: a complete size, no size with the errno that prevented
    // it, and a size that is known to be incomplete. The last is 0 bytes, which must stay distinct
    // from having no size.
    written.placeSizes = std::map<std::string, PlaceSize>{
        {"logs.journal", PlaceSize{123, true, 0}},
        {"containers.docker", PlaceSize{std::nullopt, false, EACCES}},
        {"system.usr", PlaceSize{std::int64_t{0}, false, 0}}};
    // One tool's space has a figure and the other's has none, so both forms go through the text.
    // The second date, 7258118400, is the latest one shown to be accepted; one second more is
    // refused below.
    written.snapshots = SnapshotLayout::Listing{
        {Snapshot{Snapshot::Tool::snapper, Snapshot::Kind::update,
                  Date::fromSecondsSince1970(1705314600)},
         Snapshot{Snapshot::Tool::timeshift, Snapshot::Kind::backup,
                  Date::fromSecondsSince1970(7258118400)}},
        SnapshotLayout::HeldSpace{4096, std::nullopt},
        SnapshotLayout::HeldSpace{std::nullopt, std::nullopt},
        false,
        EACCES};
    const std::string text = written.encoded();
    EXPECT_EQ(HelperReply::decoded(text, HelperCall::systemPlaceSizes), written) << text;
    // It answers the request it was written for, not one that asked less.
    EXPECT_TRUE(written.answersOnly(
        {"system.usr", "logs.journal", "containers.docker", std::string(snapshotsPlaceID)}));
    // The reply carries a snapshot listing that this request did not ask for. The listing has a
    // field of its own, yet it is asked for by an id like any place.
    EXPECT_FALSE(written.answersOnly({"system.usr", "logs.journal", "containers.docker"}));
    // Here the surplus is system.usr, a place that is in the reply but not in the request.
    EXPECT_FALSE(
        written.answersOnly({"logs.journal", "containers.docker", std::string(snapshotsPlaceID)}));

    const std::string place = R"("logs.journal":{"bytes":123,"complete":true})";
    // Builds a reply up to the date of its one snapshot and leaves the rest open. The second
    // argument has to supply the date, close the entry and the list, and add the remaining listing
    // fields. The brace added here closes the snapshots object, and the caller appends one more
    // for the whole reply. Without that last brace a text would be refused as broken JSON,
    // whatever its date.
    const auto reply = [](std::string_view places, std::string_view snapshot) {
        return "{\"places\":{" + std::string(places) +
               "},\"snapshots\":{\"list\":[{\"tool\":\"snapper\",\"kind\":\"update\",\"date\":" +
               std::string(snapshot) + "}";
    };
    // Places and snapshots are empty here, so the outcome depends on the listing's remaining
    // fields. Unlike the builder above, this one closes every brace itself.
    const auto listing = [](std::string_view rest) {
        return "{\"places\":{},\"snapshots\":{\"list\":[]," + std::string(rest) + "}}";
    };
    const std::string valid = reply(place, "1705314600}],\"timeshiftSpace\":{},\"snapperSpace\":{},\"quotasOff\":false,\"unreadable\":0") + "}";
    // Both builders are first shown to give texts that decode. Otherwise a mistake in a builder
    // would make the refusals below pass for the wrong reason.
    ASSERT_TRUE(HelperReply::decoded(valid, HelperCall::systemPlaceSizes)) << valid;
    // 4095 is the highest error number accepted; 4096 is refused below.
    ASSERT_TRUE(HelperReply::decoded(listing(R"("timeshiftSpace":{},"snapperSpace":{},"quotasOff":false,"unreadable":4095)"),
                                     HelperCall::systemPlaceSizes));

    // Several values sit just past a limit: errors 0 and 4096, and the date 7258118401. Others
    // would change if narrowed before being checked: 42949672950 is 10 × 2^32 − 10, so its low 32
    // bits read as −10, and 1e300 fits no integer type.
    const std::string refused[] = {
        // "complete" that is not a boolean, or missing.
        R"({"places":{"logs.journal":{"bytes":1,"complete":"yes"}}})",
        R"({"places":{"logs.journal":{"bytes":1,"complete":null}}})",
        R"({"places":{"logs.journal":{"bytes":1,"complete":1}}})",
        R"({"places":{"logs.journal":{"bytes":1}}})",
        // Places outside the helper's list: unknown, measured by the
        // program itself, or the snapshots' id.
        R"({"places":{"etc.shadow":{"bytes":1,"complete":true}}})",
        R"({"places":{"appData.config":{"bytes":1,"complete":true}}})",
        R"({"places":{"snapshots":{"bytes":1,"complete":true}}})",
        // Errors outside errno's range, or beside a size.
        R"({"places":{"logs.journal":{"error":0}}})",
        R"({"places":{"logs.journal":{"error":-13}}})",
        R"({"places":{"logs.journal":{"error":4096}}})",
        R"({"places":{"logs.journal":{"error":42949672950}}})",
        R"({"places":{"logs.journal":{"error":13.5}}})",
        R"({"places":{"logs.journal":{"error":"13"}}})",
        R"({"places":{"logs.journal":{"bytes":1,"complete":true,"error":13}}})",
        R"({"places":{"logs.journal":{}}})",
        R"({"places":{"logs.journal":null}})",
        R"({"places":[]})",
        // Snapshot listings no helper writes.
        listing(R"("timeshiftSpace":{},"snapperSpace":{},"quotasOff":false,"unreadable":42949672950)"),
        listing(R"("timeshiftSpace":{},"snapperSpace":{},"quotasOff":false,"unreadable":-1)"),
        listing(R"("timeshiftSpace":{},"snapperSpace":{},"quotasOff":false,"unreadable":4096)"),
        listing(R"("timeshiftSpace":{},"snapperSpace":{},"quotasOff":false,"unreadable":null)"),
        listing(R"("timeshiftSpace":{},"snapperSpace":{},"quotasOff":"yes","unreadable":0)"),
        listing(R"("timeshiftSpace":{},"snapperSpace":{},"quotasOff":null,"unreadable":0)"),
        listing(R"("unreadable":0)"),
        listing(R"("timeshiftSpace":{"bytes":-5},"snapperSpace":{},"quotasOff":false,"unreadable":0)"),
        reply(place, "7258118401}],\"timeshiftSpace\":{},\"snapperSpace\":{},\"quotasOff\":false,\"unreadable\":0") + "}",
        reply(place, "946684799}],\"timeshiftSpace\":{},\"snapperSpace\":{},\"quotasOff\":false,\"unreadable\":0") + "}",
        reply(place, "1e300}],\"timeshiftSpace\":{},\"snapperSpace\":{},\"quotasOff\":false,\"unreadable\":0") + "}",
        reply(place, "\"1705314600\"}],\"timeshiftSpace\":{},\"snapperSpace\":{},\"quotasOff\":false,\"unreadable\":0") + "}",
        R"({"places":{},"snapshots":{"list":[{"tool":"zfs","kind":"update","date":1705314600}],)"
        R"("timeshiftSpace":{},"snapperSpace":{},"quotasOff":false,"unreadable":0}})",
        R"({"places":{},"snapshots":{"list":[{"tool":"snapper","kind":"daily","date":1705314600}],)"
        R"("timeshiftSpace":{},"snapperSpace":{},"quotasOff":false,"unreadable":0}})",
        R"({"places":{},"snapshots":{"list":[null],"timeshiftSpace":{},"snapperSpace":{},"quotasOff":false,"unreadable":0}})",
        R"({"places":{},"snapshots":null})",
    };
    for (const std::string& text : refused) {
        SCOPED_TRACE(text);
        std::optional<HelperReply> decoded;
        // Both checks are needed. If decoding threw, the assignment would not happen, decoded
        // would still be empty and the comparison below would pass.
        EXPECT_NO_THROW(decoded = HelperReply::decoded(text, HelperCall::systemPlaceSizes));
        EXPECT_EQ(decoded, std::nullopt);
    }
}

// The snapshot listing carries what each kind holds, exact or at least;
// a space in any other shape refuses the reply.
TEST(HelperProtocolTest, aSnapshotListingCarriesWhatEachKindHoldsAndHowSure)
{
    using SnapshotLayout::HeldSpace;
    using SnapshotLayout::Snapshot;
    HelperReply reply;
    // Makes the map present but empty, which is different from a reply without place sizes.
    reply.placeSizes.emplace();
    // The listing has to exist before the lines below reach into it through the arrow.
    reply.snapshots.emplace();
    reply.snapshots->snapshots = {
        {Snapshot::Tool::timeshift, Snapshot::Kind::backup, Date::fromSecondsSince1970(1'705'314'600)},
        {Snapshot::Tool::snapper, Snapshot::Kind::update, Date::fromSecondsSince1970(1'705'568'400)}};
    // A shortfall marks the figure as a lower bound, and its reason has to survive the trip. The
    // other space has neither a figure nor a reason, as when quotas are off.
    reply.snapshots->timeshiftSpace = HeldSpace{65'536, HeldSpace::Shortfall::shared};
    reply.snapshots->snapperSpace = HeldSpace{std::nullopt, std::nullopt};
    reply.snapshots->quotasOff = true;
    EXPECT_EQ(HelperReply::decoded(reply.encoded(), HelperCall::systemPlaceSizes), reply)
        << reply.encoded();
    // The second round covers the remaining forms: a figure without a shortfall, which is exact,
    // and a lower bound of 0 whose reason is unreadable.
    reply.snapshots->timeshiftSpace = HeldSpace{21'037'056, std::nullopt};
    reply.snapshots->snapperSpace = HeldSpace{0, HeldSpace::Shortfall::unreadable};
    EXPECT_EQ(HelperReply::decoded(reply.encoded(), HelperCall::systemPlaceSizes), reply)
        << reply.encoded();

    // Taken after the second round, so the fragments replaced below must match those values:
    // 21037056 without a shortfall, and "unreadable" as the other reason.
    const std::string valid = reply.encoded();
    // Returns a copy of the valid text with the first match of a fragment replaced. A fragment
    // that is not found fails the test and gives the text back unchanged, because replacing at
    // npos would throw.
    const auto with = [&](std::string_view from, std::string_view to) {
        std::string text = valid;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // One replacement removes timeshiftSpace together with the comma after it. The rest is then
    // still well-formed JSON, and only the missing field can be the reason for the refusal.
    for (const std::string& text :
         {with(R"("timeshiftSpace":{"bytes":21037056})", R"("timeshiftSpace":{"bytes":-1})"),
          with(R"("timeshiftSpace":{"bytes":21037056})", R"("timeshiftSpace":{"bytes":1.5})"),
          with(R"("timeshiftSpace":{"bytes":21037056})", R"("timeshiftSpace":{"bytes":"21037056"})"),
          with(R"("timeshiftSpace":{"bytes":21037056})", R"("timeshiftSpace":{"exact":true})"),
          with(R"("timeshiftSpace":{"bytes":21037056})", R"("timeshiftSpace":null)"),
          with(R"("timeshiftSpace":{"bytes":21037056},)", ""),
          with(R"("shortfall":"unreadable")", R"("shortfall":"other")"),
          with(R"("quotasOff":true)", R"("quotasOff":"yes")")}) {
        EXPECT_FALSE(HelperReply::decoded(text, HelperCall::systemPlaceSizes)) << text;
    }
}

TEST(HelperFrameTest, framesArriveWholeAndOversizedOrCutFramesAreRefused)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // Exactly as long as the limit, so the single byte added below is what makes it too large.
    const std::string big(maximumFrameBytes, 'x');
    ASSERT_TRUE(writeFrame(pair[0], "{\"a\":1}"));
    EXPECT_EQ(readFrame(pair[1], 1s), "{\"a\":1}");
    EXPECT_EQ(writeFrame(pair[0], big + "x").error(), FrameError::tooLarge);

    // A length above the limit is refused before anything is read.
    const unsigned char oversized[4] = {0x00, 0x01, 0x00, 0x01};
    // A frame starts with its length in four bytes, highest first, so these say 65537. No payload
    // follows: a reader that waited for one would report timedOut instead of tooLarge.
    ASSERT_EQ(::write(pair[0], oversized, 4), 4);
    EXPECT_EQ(readFrame(pair[1], 1s).error(), FrameError::tooLarge);

    // Half a frame, then silence, then the end.
    const unsigned char header[4] = {0, 0, 0, 10};
    // The header promises 10 bytes and none are sent. The result also shows that the oversized
    // header before it was consumed, since reading that one again would give tooLarge.
    ASSERT_EQ(::write(pair[0], header, 4), 4);
    EXPECT_EQ(readFrame(pair[1], 50ms).error(), FrameError::timedOut);
    ::close(pair[0]);
    // The end of the stream must be told apart from silence: it is reported as closed, not as a
    // timeout.
    EXPECT_EQ(readFrame(pair[1], 1s).error(), FrameError::closed);
    ::close(pair[1]);
}

// Writes `bytes` from a child process and waits for it.
void writeFromChild(int socket, std::string_view bytes)
{
    const pid_t child = ::fork();
    // The child leaves through _exit, so it neither runs the test program's exit handlers nor
    // writes out buffers copied from the parent. Its status tells whether all the bytes were
    // written in one call.
    if (child == 0) {
        ::_exit(::write(socket, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) ? 0 : 1);
    }
    int status = 0;
    // Waiting puts the bytes in the socket before the caller goes on, which fixes the order when
    // parent and child write in turn.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(HelperFrameTest, aFrameNamesTheProcessThatWroteItAndOnlyOneWriterCounts)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const int on = 1;
    // Asks the kernel to deliver the writer's process, user and group ids with the data. It is set
    // on the reading end before the first write, because credentials are attached when data is
    // sent.
    ASSERT_EQ(::setsockopt(pair[1], SOL_SOCKET, SO_PASSCRED, &on, sizeof on), 0);

    ASSERT_TRUE(writeFrame(pair[0], "mine"));
    auto own = readFrameWithSender(pair[1], 1s);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->payload, "mine");
    EXPECT_EQ(own->sender, (PeerCredentials{::getpid(), ::getuid(), ::getgid()}));

    // The socket's peer is this process, yet the writer is the child: what a
    // socket-activated server looks like, with its listener's credentials on
    // the socket and its own on what it writes.
    const std::string frame = std::string("\0\0\0\x05", 4) + "child";
    // The header is built with an explicit length of 4 because its zero bytes would end a C string
    // at once; the 5 is the length of "child". Header and payload go out in one write, so the
    // frame has a single writer.
    writeFromChild(pair[0], frame);
    auto childs = readFrameWithSender(pair[1], 1s);
    ASSERT_TRUE(childs);
    EXPECT_EQ(childs->payload, "child");
    // The helper function does not return the child's id, so the test can only say that the writer
    // was not this process.
    EXPECT_NE(childs->sender.pid, ::getpid());

    // A header from one process and the rest from another is no one's frame.
    writeFromChild(pair[0], frame.substr(0, 4));
    // These five bytes complete the frame exactly as its header announced. The change of writer is
    // therefore the only thing left to refuse.
    ASSERT_EQ(::write(pair[0], "other", 5), 5);
    EXPECT_EQ(readFrameWithSender(pair[1], 1s).error(), FrameError::systemError);

    // Without SO_PASSCRED there are no credentials to name anyone.
    int plain[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, plain), 0);
    ASSERT_TRUE(writeFrame(plain[0], "x"));
    // The frame itself is well-formed. The reader reports an error instead of returning a payload
    // without a known sender.
    EXPECT_EQ(readFrameWithSender(plain[1], 1s).error(), FrameError::systemError);
    for (int descriptor : {pair[0], pair[1], plain[0], plain[1]})
        ::close(descriptor);
}

} // namespace
} // namespace korvane::helper_protocol_test
