#include "model/RecoveryCompletion.h"

#include "guides/RecoveryGuideGenerator.h"
#include "support/Localized.h"

#include <algorithm>
#include <set>

namespace korvane::app::RecoveryCompletion {
namespace {

// A version 8 (custom) identifier made from `session`'s with `salt` mixed in:
// the same session and salt always give the same identifier, different salts
// different ones.
Uuid derivedID(const RecoverySession& session, std::uint8_t salt)
{
    Uuid id = session.id;
    for (std::size_t index = 0; index < id.bytes.size(); ++index) {
        id.bytes[index] = static_cast<std::uint8_t>(id.bytes[index] ^ (0x5A + salt * 31 + index));
    }
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x80);
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);
    return id;
}

} // namespace

bool isReady(const RecoverySession& session, std::optional<Date> bootTime,
             const ScanResult* latestScan, const AppleIntelligenceReport* report)
{
    return bootTime && *bootTime > session.createdAt && latestScan &&
           latestScan->finishedAt > *bootTime && latestScan->volume && report &&
           !report->sizeRequiresFullDiskAccess;
}

std::vector<std::string> groupsAfter(const AppleIntelligenceReport& report)
{
    std::vector<std::string> names;
    for (const AIAssetGroup& group : report.assetGroups) {
        if (group.family == AIAssetGroupInfo::Family::appleIntelligence) {
            names.push_back(group.folderName);
        }
    }
    return names;
}

std::vector<std::string> removedGroups(const std::vector<std::string>& before,
                                       const std::vector<std::string>& after)
{
    std::set<std::string> removed(before.begin(), before.end());
    for (const std::string& name : after) {
        removed.erase(name);
    }
    return {removed.begin(), removed.end()};
}

Uuid receiptID(const RecoverySession& session)
{
    return derivedID(session, 1);
}

Uuid watchID(const RecoverySession& session)
{
    return derivedID(session, 2);
}

CleanupReceipt receipt(const RecoverySession& session, const std::vector<std::string>& removed,
                       const ClassificationRule* rule, const std::string& rulesetVersion,
                       std::int64_t availableBytesAfter, Date now, Date verifiedAt)
{
    const std::string holding(RecoveryGuideGenerator::holdingFolderName);
    CleanupReceipt value;
    value.id = receiptID(session);
    value.actionTitle = localized("Remove Apple Intelligence models (Guided Recovery)",
                                  "Title of the record of a manual removal in Recovery");
    value.date = now;
    value.ruleID = session.ruleID;
    value.ruleVersion = rule ? rule->version : 1;
    value.rulesetVersion = rulesetVersion;
    value.mechanism = CleanupMechanism::guided;
    for (const std::string& name : removed) {
        ReceiptPath path;
        path.originalPath = "/System/Library/AssetsV2/" + name;
        path.trashPath = "/Users/Shared/" + holding + "/" + name;
        path.allocatedBytes = 0;
        path.outcome = ReceiptPath::Outcome::guided;
        value.paths.push_back(std::move(path));
    }
    value.expectedRecoveryBytes = session.assetBytesBefore.value_or(0);
    value.availableBytesBefore = session.availableBytesBefore;
    value.availableBytesAfter = availableBytesAfter;
    value.verifiedFreeSpaceChange = availableBytesAfter - session.availableBytesBefore;
    value.verifiedAt = verifiedAt;
    value.status = CleanupReceipt::Status::verified;
    value.movedToTrash = false;
    value.reversible = true;
    value.snapshotNote = localized(
        "The models were moved to /Users/Shared/%@. Space is released after you delete that "
        "folder.",
        "Note of the record of a manual removal in Recovery; the holding folder's name", {holding});
    value.warnings = {localized(
        "Completed manually in macOS Recovery. Korvane compared free space before and after.",
        "Warning of the record of a manual removal in Recovery")};
    value.isDemo = false;
    return value;
}

RegrowthWatch watch(const RecoverySession& session, const ClassificationRule& rule,
                    const CleanupReceipt& receipt, Date now)
{
    RegrowthWatch value;
    value.id = watchID(session);
    value.ruleID = rule.id;
    value.title = rule.title;
    value.removedBytes = receipt.expectedRecoveryBytes;
    value.cleanupDate = session.createdAt;
    value.receiptID = receipt.id;
    value.state = RegrowthWatch::State::watching;
    value.createdAt = now;
    return value;
}

std::string watchingNote()
{
    return localized("Watching for Apple Intelligence models returning",
                     "Prevention note of a record: Korvane watches for the removed models");
}

} // namespace korvane::app::RecoveryCompletion
