#include "records/CleanupReceipt.h"

#include "recipes/RenamedRecipes.h"
#include "records/ByteCount.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"

#include <algorithm>

namespace korvane {

std::vector<ReceiptPath> CleanupReceipt::failedPaths() const
{
    std::vector<ReceiptPath> result;
    for (const auto& path : paths) {
        if (path.outcome == ReceiptPath::Outcome::failed) {
            result.push_back(path);
        }
    }
    return result;
}

std::vector<ReceiptPath> CleanupReceipt::notAttemptedPaths() const
{
    std::vector<ReceiptPath> result;
    for (const auto& path : paths) {
        if (path.outcome == ReceiptPath::Outcome::notAttempted) {
            result.push_back(path);
        }
    }
    return result;
}

std::vector<ReceiptPath> CleanupReceipt::completedPaths() const
{
    std::vector<ReceiptPath> result;
    for (const auto& path : paths) {
        if (path.outcome != ReceiptPath::Outcome::failed &&
            path.outcome != ReceiptPath::Outcome::notAttempted) {
            result.push_back(path);
        }
    }
    return result;
}

std::optional<std::int64_t> CleanupReceipt::measuredFreeSpaceChange() const
{
    if (!availableBytesBefore || !availableBytesAfter) {
        return std::nullopt;
    }
    return saturatingSubtract(*availableBytesAfter, *availableBytesBefore);
}

std::optional<std::int64_t> CleanupReceipt::freeSpaceChange() const
{
    return verifiedFreeSpaceChange ? verifiedFreeSpaceChange : measuredFreeSpaceChange();
}

std::optional<std::int64_t> CleanupReceipt::shortfallBytes() const
{
    const auto change = freeSpaceChange();
    if (status != Status::verified || !change) {
        return std::nullopt;
    }
    return saturatingSubtract(expectedRecoveryBytes, *change);
}

std::optional<std::int64_t> CleanupReceipt::checkedFreeSpaceChange() const
{
    if (!verifiedAt || !verifiedFreeSpaceChange || !availableBytesBefore ||
        status == Status::failed || status == Status::restored ||
        mechanism == CleanupMechanism::guided) {
        return std::nullopt;
    }
    return verifiedFreeSpaceChange;
}

std::int64_t CleanupReceipt::bytesInTrash() const
{
    std::int64_t bytes = 0;
    for (const auto& path : paths) {
        if (path.outcome == ReceiptPath::Outcome::movedToTrash) {
            bytes = saturatingAdd(bytes, path.allocatedBytes);
        }
    }
    return bytes;
}

std::int64_t CleanupReceipt::putBackCount() const
{
    return static_cast<std::int64_t>(std::ranges::count_if(paths, [](const ReceiptPath& path) {
        return path.outcome == ReceiptPath::Outcome::restored;
    }));
}

bool CleanupReceipt::isPartlyPutBack() const
{
    return putBackCount() > 0 && std::ranges::any_of(paths, [](const ReceiptPath& path) {
               return path.outcome == ReceiptPath::Outcome::movedToTrash;
           });
}

std::string CleanupReceipt::title(Status status)
{
    switch (status) {
    case Status::awaitingTrashEmpty:
        return localized("In Trash", "Cleanup status: items are in the Trash");
    case Status::verified:
        return localized("Verified", "Cleanup status");
    case Status::partiallyCompleted:
        return localized("Partially completed", "Cleanup status");
    case Status::failed:
        return localized("Failed", "Cleanup status");
    case Status::restored:
        return localized("Restored", "Cleanup status: items were put back");
    }
    return {};
}

Json JsonCodec<CleanupReceipt>::encode(const CleanupReceipt& value)
{
    Json json = Json::object();
    json["id"] = toJson(value.id);
    json["actionTitle"] = toJson(value.actionTitle);
    json["date"] = toJson(value.date);
    json["ruleID"] = toJson(value.ruleID);
    json["ruleVersion"] = toJson(value.ruleVersion);
    json["rulesetVersion"] = toJson(value.rulesetVersion);
    json["mechanism"] = toJson(value.mechanism);
    json["paths"] = toJson(value.paths);
    json["expectedRecoveryBytes"] = toJson(value.expectedRecoveryBytes);
    setOptional(json, "availableBytesBefore", value.availableBytesBefore);
    setOptional(json, "availableBytesAfter", value.availableBytesAfter);
    setOptional(json, "verifiedFreeSpaceChange", value.verifiedFreeSpaceChange);
    setOptional(json, "verifiedAt", value.verifiedAt);
    json["status"] = toJson(value.status);
    json["movedToTrash"] = toJson(value.movedToTrash);
    json["reversible"] = toJson(value.reversible);
    setOptional(json, "snapshotNote", value.snapshotNote);
    json["warnings"] = toJson(value.warnings);
    json["preventionCreated"] = toJson(value.preventionCreated);
    json["isDemo"] = toJson(value.isDemo);
    return json;
}

CleanupReceipt JsonCodec<CleanupReceipt>::decode(const JsonDecoder& decoder)
{
    CleanupReceipt value;
    value.id = decoder.required<Uuid>("id");
    value.actionTitle = decoder.required<std::string>("actionTitle");
    value.date = decoder.required<Date>("date");
    value.ruleID = RenamedRecipes::current(decoder.required<std::string>("ruleID"));
    value.ruleVersion = decoder.required<std::int64_t>("ruleVersion");
    value.rulesetVersion = decoder.required<std::string>("rulesetVersion");
    value.mechanism = decoder.required<CleanupMechanism>("mechanism");
    value.paths = decoder.required<std::vector<ReceiptPath>>("paths");
    value.expectedRecoveryBytes = requiredByteCount(decoder, "expectedRecoveryBytes");
    value.availableBytesBefore = optionalByteCount(decoder, "availableBytesBefore");
    value.availableBytesAfter = optionalByteCount(decoder, "availableBytesAfter");
    value.verifiedFreeSpaceChange = decoder.optional<std::int64_t>("verifiedFreeSpaceChange");
    value.verifiedAt = decoder.optional<Date>("verifiedAt");
    value.status = decoder.required<CleanupReceipt::Status>("status");
    value.movedToTrash = decoder.required<bool>("movedToTrash");
    value.reversible = decoder.required<bool>("reversible");
    value.snapshotNote = decoder.optional<std::string>("snapshotNote");
    value.warnings = decoder.required<std::vector<std::string>>("warnings");
    value.preventionCreated = decoder.required<std::vector<std::string>>("preventionCreated");
    value.isDemo = decoder.required<bool>("isDemo");
    return value;
}

} // namespace korvane
