/*
 * Turns requests and replies into JSON text and back. The encoders write just the fields that are
 * set or that belong to the call. The decoders first parse the text into an object, then check the
 * type and range of each field they use, and give none for the whole message as soon as a needed
 * part is wrong. The public decoded() functions wrap the private ones to turn library exceptions
 * into none. A reply does not name its call, so its decoder must be told which call it answers.
 */
#include "helper-core/HelperProtocol.h"

#include "helper-core/SystemPlaces.h"
#include "support/LosslessText.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

namespace korvane {

namespace {

using nlohmann::json;

std::optional<json> parsed(std::string_view text)
{
    // With the last argument false, malformed text gives a discarded value instead of an
    // exception. Arrays and bare values are refused too, so callers can look up keys straight
    // away.
    json value = json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded() || !value.is_object()) {
        return std::nullopt;
    }
    return value;
}

// A missing key and a value of another type look the same to the caller: both give none.
std::optional<std::string> textField(const json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

// Undoes the losslessTextFromBytes() of the encoders, for file names that need not be UTF-8.
std::optional<std::string> bytesField(const json& object, const char* key)
{
    const auto text = textField(object, key);
    return text ? bytesFromLosslessText(*text) : std::nullopt;
}

// An image's identity: {"device": signed 64-bit, "inode": unsigned 64-bit},
// as a file system can give one (ItemIdentity::isValid).
std::optional<ItemIdentity> identityField(const json& value)
{
    if (!value.is_object()) {
        return std::nullopt;
    }
    const auto device = value.find("device");
    const auto inode = value.find("inode");
    // The parser stores whole numbers from 0 up as unsigned and negative ones as signed, and
    // is_number_integer() accepts both. A device of 9223372036854775808 would turn negative when
    // read as signed, so it is refused before the conversion; an inode of -1 fails the unsigned
    // test.
    if (device == value.end() || inode == value.end() || !device->is_number_integer() ||
        !inode->is_number_unsigned() ||
        (device->is_number_unsigned() && device->get<std::uint64_t>() > INT64_MAX)) {
        return std::nullopt;
    }
    const ItemIdentity identity{device->get<std::int64_t>(), inode->get<std::uint64_t>()};
    return identity.isValid() ? std::optional(identity) : std::nullopt;
}

// Accepts whole numbers from 0 to 2^63-1. The number -1 is refused, and so is 1.0, which the
// parser stores as floating point.
std::optional<std::int64_t> byteCount(const json& value)
{
    if (!value.is_number_integer() || (value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX) ||
        value.get<std::int64_t>() < 0) {
        return std::nullopt;
    }
    return value.get<std::int64_t>();
}

// An errno as the kernel numbers them, 1 to 4095; with `allowNone`, 0 too.
std::optional<int> errorNumber(const json& value, bool allowNone)
{
    if (!value.is_number_unsigned()) {
        return std::nullopt; // negative, fractional or not a number
    }
    const std::uint64_t number = value.get<std::uint64_t>();
    // Compared at 64 bits before narrowing: 4294967297 is refused here rather than becoming 1 in
    // the cast.
    if (number > 4095 || (number == 0 && !allowNone)) {
        return std::nullopt;
    }
    return static_cast<int>(number);
}

// The boolean under `key`; none when it is missing or of another type.
std::optional<bool> booleanField(const json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_boolean()) {
        return std::nullopt;
    }
    return found->get<bool>();
}

// The snapshots id is matched on its own, before the list of system places is asked. Any other id
// must be in that list and be marked as measured by the helper; being listed is not enough.
bool isHelperPlaceID(std::string_view id)
{
    if (id == snapshotsPlaceID) {
        return true;
    }
    const SystemPlaces::Place* place = SystemPlaces::place(id);
    return place != nullptr && place->helperMeasures;
}

// An absent value is left out rather than written as null, which decodedSpace() would refuse. With
// both absent the result is {}, which reads back as both absent.
json encodedSpace(const SnapshotLayout::HeldSpace& space)
{
    json object = json::object();
    if (space.bytes) {
        object["bytes"] = *space.bytes;
    }
    if (space.shortfall) {
        object["shortfall"] =
            *space.shortfall == SnapshotLayout::HeldSpace::Shortfall::shared ? "shared" : "unreadable";
    }
    return object;
}

// All five keys are written even when the list is empty or a space is unknown, because
// decodedListing() refuses a listing that lacks one of them.
json encodedListing(const SnapshotLayout::Listing& listing)
{
    using Snapshot = SnapshotLayout::Snapshot;
    json list = json::array();
    for (const Snapshot& snapshot : listing.snapshots) {
        list.push_back(json{{"tool", snapshot.tool == Snapshot::Tool::snapper ? "snapper" : "timeshift"},
                            {"kind", snapshot.kind == Snapshot::Kind::update ? "update" : "backup"},
                            {"date", snapshot.date.secondsSince1970}});
    }
    return json{{"list", std::move(list)},
                {"timeshiftSpace", encodedSpace(listing.timeshiftSpace)},
                {"snapperSpace", encodedSpace(listing.snapperSpace)},
                {"quotasOff", listing.quotasOff},
                {"unreadable", listing.unreadableError}};
}

// {"bytes": 123, "shortfall": "shared"}, both keys optional; none for any
// other shape.
std::optional<SnapshotLayout::HeldSpace> decodedSpace(const json& object)
{
    using HeldSpace = SnapshotLayout::HeldSpace;
    if (!object.is_object()) {
        return std::nullopt;
    }
    HeldSpace space{std::nullopt, std::nullopt};
    // Stricter than the other decoders here: an unknown key refuses the object. A "shortfall" with
    // any other text also falls through to the last branch.
    for (const auto& [key, value] : object.items()) {
        if (key == "bytes") {
            space.bytes = byteCount(value);
            if (!space.bytes) {
                return std::nullopt;
            }
        } else if (key == "shortfall" && value == "shared") {
            space.shortfall = HeldSpace::Shortfall::shared;
        } else if (key == "shortfall" && value == "unreadable") {
            space.shortfall = HeldSpace::Shortfall::unreadable;
        } else {
            return std::nullopt;
        }
    }
    return space;
}

// Needs all five keys, in any order, and ignores further ones. One bad entry in the list voids the
// whole listing, so a caller never gets a shortened list that looks complete.
std::optional<SnapshotLayout::Listing> decodedListing(const json& object)
{
    using Snapshot = SnapshotLayout::Snapshot;
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto list = object.find("list");
    const auto unreadable = object.find("unreadable");
    const auto timeshift = object.find("timeshiftSpace");
    const auto snapper = object.find("snapperSpace");
    const auto quotasOff = booleanField(object, "quotasOff");
    if (list == object.end() || !list->is_array() || unreadable == object.end() ||
        timeshift == object.end() || snapper == object.end() || !quotasOff) {
        return std::nullopt;
    }
    // 0 is allowed here, unlike in the error of a single place, because this field is present in
    // every listing.
    const auto unreadableError = errorNumber(*unreadable, true);
    if (!unreadableError) {
        return std::nullopt;
    }
    SnapshotLayout::Listing listing;
    listing.unreadableError = *unreadableError;
    listing.quotasOff = *quotasOff;
    const auto timeshiftSpace = decodedSpace(*timeshift);
    const auto snapperSpace = decodedSpace(*snapper);
    if (!timeshiftSpace || !snapperSpace) {
        return std::nullopt;
    }
    listing.timeshiftSpace = *timeshiftSpace;
    listing.snapperSpace = *snapperSpace;
    for (const json& entry : *list) {
        // For an entry that is not an object, tool, kind and date all come out absent, so the
        // single test below refuses it.
        const auto tool = entry.is_object() ? textField(entry, "tool") : std::nullopt;
        const auto kind = entry.is_object() ? textField(entry, "kind") : std::nullopt;
        const auto date = entry.is_object() ? entry.find("date") : entry.end();
        // The order matters: the date is known to exist and to be a number before get<double>()
        // runs, which would throw on a string.
        if (!tool || (*tool != "snapper" && *tool != "timeshift") || !kind ||
            (*kind != "update" && *kind != "backup") || date == entry.end() ||
            !date->is_number() || !SnapshotLayout::isSnapshotDate(date->get<double>())) {
            return std::nullopt;
        }
        Snapshot snapshot;
        // Just two names of each sort can get past the test above, so the second branch of each
        // choice cannot swallow an unknown name.
        snapshot.tool = *tool == "snapper" ? Snapshot::Tool::snapper : Snapshot::Tool::timeshift;
        snapshot.kind = *kind == "update" ? Snapshot::Kind::update : Snapshot::Kind::backup;
        snapshot.date = Date::fromSecondsSince1970(date->get<double>());
        listing.snapshots.push_back(snapshot);
    }
    return listing;
}

} // namespace

// The call decides which fields are written, so values left in fields of another call are not
// sent. An empty trashDirectory is left out altogether, since the decoder refuses one that is
// present but empty.
std::string HelperRequest::encoded() const
{
    json object{{"call", rawValue(call)}};
    if (call == HelperCall::validateApplication || call == HelperCall::moveApplicationToTrash) {
        object["root"] = root;
        object["bundleName"] = losslessTextFromBytes(bundleName);
        object["bundleIdentifier"] = losslessTextFromBytes(bundleIdentifier);
        if (applicationImage) {
            object["applicationImage"] = {{"device", applicationImage->device},
                                          {"inode", applicationImage->inode}};
        }
    }
    if (call == HelperCall::moveApplicationToTrash && !trashDirectory.empty()) {
        object["trashDirectory"] = losslessTextFromBytes(trashDirectory);
    }
    if (call == HelperCall::systemPlaceSizes) {
        object["places"] = placeIDs;
    }
    // The indent of -1 keeps the text on one line. The replace handler matters for the strings
    // copied as they are, such as placeIDs: bytes that are not UTF-8 are substituted, where the
    // default handler would throw.
    return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Catches the JSON library's exceptions only; others, such as running out of memory, still reach
// the caller.
std::optional<HelperRequest> HelperRequest::decoded(std::string_view text)
{
    try {
        return decodedRequest(text);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<HelperRequest> HelperRequest::decodedRequest(std::string_view text)
{
    const auto object = parsed(text);
    if (!object) {
        return std::nullopt;
    }
    // The call is settled first because it selects the fields to read. Keys that belong to another
    // call are ignored: "places" in a helperVersion request changes nothing.
    const auto callName = textField(*object, "call");
    const auto call = callName ? enumFromRawValue<HelperCall>(*callName) : std::nullopt;
    if (!call) {
        return std::nullopt;
    }
    // These values go by position, in the order the fields are declared, and placeIDs keeps its
    // default. Reordering the fields of HelperRequest means changing this line too.
    HelperRequest request{*call, 0, {}, {}, {}, std::nullopt};
    if (*call == HelperCall::validateApplication || *call == HelperCall::moveApplicationToTrash) {
        const auto root = object->find("root");
        auto name = bytesField(*object, "bundleName");
        auto identifier = bytesField(*object, "bundleIdentifier");
        if (root == object->end() || !root->is_number_integer() || !name || !identifier) {
            return std::nullopt;
        }
        // A root beyond the signed range names no root either way.
        request.root = root->is_number_unsigned() && root->get<std::uint64_t>() > INT64_MAX
                           ? 0
                           : root->get<std::int64_t>();
        request.bundleName = std::move(*name);
        request.bundleIdentifier = std::move(*identifier);
        // A malformed image refuses the request instead of being dropped, because a request
        // without an image would be taken as one for a bundle.
        if (const auto image = object->find("applicationImage"); image != object->end()) {
            request.applicationImage = identityField(*image);
            if (!request.applicationImage) {
                return std::nullopt;
            }
        }
    }
    if (*call == HelperCall::moveApplicationToTrash && object->contains("trashDirectory")) {
        auto trash = bytesField(*object, "trashDirectory");
        // A missing key leaves trashDirectory empty, which means the caller named none. A key that
        // is present must therefore hold a real value.
        if (!trash || trash->empty()) {
            return std::nullopt;
        }
        request.trashDirectory = std::move(*trash);
    }
    if (*call == HelperCall::systemPlaceSizes) {
        // Ids of the fixed list only: the caller chooses which of the
        // helper's own places to measure, never where to look.
        const auto ids = object->find("places");
        if (ids == object->end() || !ids->is_array()) {
            return std::nullopt;
        }
        std::set<std::string> seen;
        for (const json& id : *ids) {
            // The type test comes first because get_ref() throws on anything but a string.
            // insert() reports false for an id already seen, so ["logs.journal", "logs.journal"]
            // is refused. An empty array passes and asks for nothing.
            if (!id.is_string() || !isHelperPlaceID(id.get_ref<const std::string&>()) ||
                !seen.insert(id.get<std::string>()).second) {
                return std::nullopt;
            }
            // Kept in a vector beside the set so that the ids stay in the order they were asked.
            request.placeIDs.push_back(id.get<std::string>());
        }
    }
    return request;
}

// Writes whatever is set without knowing the call, so the caller must fill in a combination that
// decodedReply() accepts for it. With nothing set the text is {}, the answer to a validation that
// found no error.
std::string HelperReply::encoded() const
{
    json object = json::object();
    if (version) {
        object["version"] = *version;
    }
    if (path) {
        object["path"] = losslessTextFromBytes(*path);
    }
    if (bytes) {
        object["bytes"] = *bytes;
    }
    if (placeSizes) {
        json places = json::object();
        for (const auto& [id, size] : *placeSizes) {
            // A place with bytes never carries its error. One without bytes needs an errno from 1
            // to 4095: the default 0 would be written too, but the decoder then refuses the whole
            // reply.
            places[id] = size.bytes ? json{{"bytes", *size.bytes}, {"complete", size.complete}}
                                    : json{{"error", size.error}};
        }
        object["places"] = std::move(places);
    }
    if (snapshots) {
        object["snapshots"] = encodedListing(*snapshots);
    }
    if (error) {
        object["error"] = error->wireForm();
    }
    // Messages may carry bytes of file names; replace what is not UTF-8
    // rather than fail to answer.
    return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Looks for surplus answers, not for gaps: if "logs.journal" and "snapshots" were asked and only
// the first came back, this is still true. A reply with neither sizes nor snapshots, such as a
// plain error, passes as well.
bool HelperReply::answersOnly(const std::vector<std::string>& placeIDs) const
{
    const auto asked = [&placeIDs](std::string_view id) {
        return std::ranges::find(placeIDs, id) != placeIDs.end();
    };
    if (snapshots && !asked(snapshotsPlaceID)) {
        return false;
    }
    return !placeSizes || std::ranges::all_of(*placeSizes, [&asked](const auto& answer) {
               return asked(answer.first);
           });
}

std::optional<HelperReply> HelperReply::decoded(std::string_view text, HelperCall call)
{
    // Every field is checked for its type before it is read; a library
    // exception that still escapes means a reply of no known shape.
    try {
        return decodedReply(text, call);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<HelperReply> HelperReply::decodedReply(std::string_view text, HelperCall call)
{
    const auto object = parsed(text);
    if (!object) {
        return std::nullopt;
    }
    HelperReply reply;
    if (const auto error = object->find("error"); error != object->end()) {
        // An error that cannot be read voids the reply for every call; dropping it could make a
        // failed validation look like a success.
        reply.error = PrivilegedHelperError::fromWireForm(*error);
        if (!reply.error) {
            return std::nullopt;
        }
    }
    switch (call) {
    case HelperCall::helperVersion:
        // A version call may be refused too (over the account's rate).
        reply.version = textField(*object, "version");
        // Comparing the two has_value() results acts as an exclusive or: {"version": "1"} gives
        // true and false and is accepted, {} gives false twice and is refused. A version of the
        // wrong type counts as missing.
        return reply.version.has_value() != reply.error.has_value() ? std::optional(reply)
                                                                    : std::nullopt;
    case HelperCall::validateApplication:
        // Success has no value of its own here, so a reply with no error is complete.
        return reply;
    case HelperCall::moveApplicationToTrash:
        reply.path = bytesField(*object, "path");
        return reply.path.has_value() != reply.error.has_value() ? std::optional(reply)
                                                                 : std::nullopt;
    case HelperCall::spotlightIndexSize: {
        // A size is a count of bytes: a negative one is a damaged reply,
        // not a size to show or add up.
        const auto bytes = object->find("bytes");
        // The number -5 is an integer but not unsigned, so the last test reads it as signed and
        // refuses it. A refused size leaves bytes empty, and without an error the reply is then
        // none.
        if (bytes != object->end() && bytes->is_number_integer() &&
            !(bytes->is_number_unsigned() && bytes->get<std::uint64_t>() > INT64_MAX) &&
            (bytes->is_number_unsigned() || bytes->get<std::int64_t>() >= 0)) {
            reply.bytes = bytes->get<std::int64_t>();
        }
        return reply.bytes.has_value() != reply.error.has_value() ? std::optional(reply)
                                                                  : std::nullopt;
    }
    case HelperCall::systemPlaceSizes: {
        if (const auto places = object->find("places"); places != object->end()) {
            if (!places->is_object()) {
                return std::nullopt;
            }
            // Set before the loop so that an empty "places" object still counts as an answer in
            // the test at the end.
            reply.placeSizes.emplace();
            for (const auto& [id, value] : places->items()) {
                // A place of the helper's list, as measured ({"bytes", "complete"})
                // or not ({"error": errno}); nothing else.
                if (!isHelperPlaceID(id) || id == snapshotsPlaceID || !value.is_object()) {
                    return std::nullopt;
                }
                PlaceSize size;
                const auto bytes = value.find("bytes");
                const auto error = value.find("error");
                // Exactly one of the two keys must be there; both or neither ends in the last
                // branch. "complete" is required beside bytes and ignored beside an error.
                if (bytes != value.end() && error == value.end()) {
                    size.bytes = byteCount(*bytes);
                    const auto complete = booleanField(value, "complete");
                    if (!size.bytes || !complete) {
                        return std::nullopt;
                    }
                    size.complete = *complete;
                } else if (bytes == value.end() && error != value.end()) {
                    const auto number = errorNumber(*error, false);
                    if (!number) {
                        return std::nullopt;
                    }
                    size.error = *number;
                } else {
                    return std::nullopt;
                }
                (*reply.placeSizes)[id] = size;
            }
        }
        if (const auto listing = object->find("snapshots"); listing != object->end()) {
            reply.snapshots = decodedListing(*listing);
            if (!reply.snapshots) {
                return std::nullopt;
            }
        }
        // Snapshots do not count here: a reply to a request for snapshots alone must still carry
        // "places", if only as {}.
        return reply.placeSizes.has_value() != reply.error.has_value() ? std::optional(reply)
                                                                       : std::nullopt;
    }
    }
    // Reached only when call holds a value outside the enumerators, since each case above returns.
    return std::nullopt;
}

} // namespace korvane
