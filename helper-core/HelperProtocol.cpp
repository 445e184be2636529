#include "helper-core/HelperProtocol.h"

#include "support/LosslessText.h"

#include <nlohmann/json.hpp>

namespace korvane {

namespace {

using nlohmann::json;

std::optional<json> parsed(std::string_view text)
{
    json value = json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded() || !value.is_object()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> textField(const json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

std::optional<std::string> bytesField(const json& object, const char* key)
{
    const auto text = textField(object, key);
    return text ? bytesFromLosslessText(*text) : std::nullopt;
}

// An image's identity: {"device": signed 64-bit, "inode": unsigned 64-bit}.
std::optional<ItemIdentity> identityField(const json& value)
{
    if (!value.is_object()) {
        return std::nullopt;
    }
    const auto device = value.find("device");
    const auto inode = value.find("inode");
    if (device == value.end() || inode == value.end() || !device->is_number_integer() ||
        !inode->is_number_unsigned() ||
        (device->is_number_unsigned() && device->get<std::uint64_t>() > INT64_MAX)) {
        return std::nullopt;
    }
    return ItemIdentity{device->get<std::int64_t>(), inode->get<std::uint64_t>()};
}

} // namespace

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
    return object.dump();
}

std::optional<HelperRequest> HelperRequest::decoded(std::string_view text)
{
    const auto object = parsed(text);
    if (!object) {
        return std::nullopt;
    }
    const auto callName = textField(*object, "call");
    const auto call = callName ? enumFromRawValue<HelperCall>(*callName) : std::nullopt;
    if (!call) {
        return std::nullopt;
    }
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
        if (const auto image = object->find("applicationImage"); image != object->end()) {
            request.applicationImage = identityField(*image);
            if (!request.applicationImage) {
                return std::nullopt;
            }
        }
    }
    if (*call == HelperCall::moveApplicationToTrash && object->contains("trashDirectory")) {
        auto trash = bytesField(*object, "trashDirectory");
        if (!trash || trash->empty()) {
            return std::nullopt;
        }
        request.trashDirectory = std::move(*trash);
    }
    return request;
}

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
    if (error) {
        object["error"] = error->wireForm();
    }
    // Messages may carry bytes of file names; replace what is not UTF-8
    // rather than fail to answer.
    return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<HelperReply> HelperReply::decoded(std::string_view text, HelperCall call)
{
    const auto object = parsed(text);
    if (!object) {
        return std::nullopt;
    }
    HelperReply reply;
    if (const auto error = object->find("error"); error != object->end()) {
        reply.error = PrivilegedHelperError::fromWireForm(*error);
        if (!reply.error) {
            return std::nullopt;
        }
    }
    switch (call) {
    case HelperCall::helperVersion:
        reply.version = textField(*object, "version");
        return reply.version ? std::optional(reply) : std::nullopt;
    case HelperCall::validateApplication:
        return reply;
    case HelperCall::moveApplicationToTrash:
        reply.path = bytesField(*object, "path");
        return reply.path.has_value() != reply.error.has_value() ? std::optional(reply)
                                                                 : std::nullopt;
    case HelperCall::spotlightIndexSize: {
        // A size is a count of bytes: a negative one is a damaged reply,
        // not a size to show or add up.
        const auto bytes = object->find("bytes");
        if (bytes != object->end() && bytes->is_number_integer() &&
            !(bytes->is_number_unsigned() && bytes->get<std::uint64_t>() > INT64_MAX) &&
            (bytes->is_number_unsigned() || bytes->get<std::int64_t>() >= 0)) {
            reply.bytes = bytes->get<std::int64_t>();
        }
        return reply.bytes.has_value() != reply.error.has_value() ? std::optional(reply)
                                                                  : std::nullopt;
    }
    }
    return std::nullopt;
}

} // namespace korvane
