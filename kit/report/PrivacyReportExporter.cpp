#include "report/PrivacyReportExporter.h"

#include "report/ReportDate.h"
#include "report/internal/ExportJson.h"
#include "report/internal/FindingFigures.h"
#include "support/EnumText.h"

#include <unordered_map>

namespace korvane {

namespace {

struct DateOutOfRange {};

Json dateJson(Date date)
{
    auto text = isoDateText(date);
    if (!text) {
        throw DateOutOfRange{};
    }
    return *text;
}

// Every string of the document, keys included, through the redactor. Texts
// repeat a great deal in a history (recipe ids, owners), so each distinct one
// is redacted once.
class DocumentRedaction {
public:
    explicit DocumentRedaction(const PrivacyRedactor& redactor)
        : m_redactor(redactor)
    {
    }

    // Redacts `json` in place: only strings change, and an object is built
    // anew only when one of its keys reads differently once redacted.
    void operator()(Json& json)
    {
        if (json.is_string()) {
            std::string& value = json.get_ref<std::string&>();
            const std::string& redacted = text(value);
            if (redacted != value) {
                value = redacted;
            }
            return;
        }
        if (json.is_array()) {
            for (Json& value : json) {
                (*this)(value);
            }
            return;
        }
        if (!json.is_object()) {
            return;
        }
        bool keysChange = false;
        for (auto& [key, value] : json.items()) {
            (*this)(value);
            keysChange = keysChange || text(key) != key;
        }
        if (keysChange) {
            Json result = Json::object();
            for (auto& [key, value] : json.items()) {
                // Of keys that read alike once redacted, the first stays.
                result.emplace(text(key), std::move(value));
            }
            json = std::move(result);
        }
    }

private:
    const std::string& text(const std::string& value)
    {
        auto found = m_done.find(value);
        if (found == m_done.end()) {
            found = m_done.emplace(value, m_redactor.redact(value)).first;
        }
        return found->second;
    }

    const PrivacyRedactor& m_redactor;
    std::unordered_map<std::string, std::string> m_done;
};

// Redacts `document`, then writes it; building it may throw DateOutOfRange.
template <class Build>
std::expected<std::string, ExportError> exported(const PrivacyRedactor& redactor, Build build)
{
    try {
        Json document = build();
        DocumentRedaction redaction(redactor);
        redaction(document);
        return internal::exportJsonText(document);
    } catch (const DateOutOfRange&) {
        return std::unexpected(ExportError{ExportError::Kind::dateOutOfRange, {}});
    } catch (const Json::exception& error) {
        return std::unexpected(ExportError{ExportError::Kind::encodingFailed, error.what()});
    }
}

Json snapshotJson(const StorageSnapshot& snapshot, const std::string& diskName)
{
    Json json = toJson(snapshot);
    json["date"] = dateJson(snapshot.date);
    json["volume"]["name"] = diskName;
    json.erase("folders");
    if (json.contains("system")) {
        Json& system = json["system"];
        system.erase("games");
        if (snapshot.system->localSnapshots) {
            Json dates = Json::array();
            for (const Date date : snapshot.system->localSnapshots->timeMachineSnapshotDates) {
                dates.push_back(dateJson(date));
            }
            system["localSnapshots"]["timeMachineSnapshotDates"] = std::move(dates);
        }
    }
    return json;
}

Json receiptJson(const CleanupReceipt& receipt, const PrivacyRedactor& redactor)
{
    CleanupReceipt shown = receipt;
    for (ReceiptPath& path : shown.paths) {
        path.originalPath = redactor.displayPath(path.originalPath);
        if (path.trashPath) {
            path.trashPath = "~/.Trash/<item>";
        }
    }
    Json json = toJson(shown);
    json["date"] = dateJson(receipt.date);
    if (receipt.verifiedAt) {
        json["verifiedAt"] = dateJson(*receipt.verifiedAt);
    }
    return json;
}

} // namespace

std::string PrivacyReportExporter::diskName(const SystemInfo& system)
{
    // On a distribution the disk measured is the one that holds the home,
    // not a startup disk.
    return system.hasMacOSVersion() ? "Startup disk" : "Data disk";
}

std::expected<std::string, ExportError>
PrivacyReportExporter::privacyExport(const ReportInput& input) const
{
    return exported(redactor, [&] {
        Json payload = Json::object();
        payload["generatedAt"] = dateJson(input.generatedAt);
        payload["appVersion"] = toJson(input.appVersion);
        payload["rulesetVersion"] = toJson(input.rulesetVersion);
        // A system that names a distribution has no macOS version: it is
        // named as the System section of the report names it, with its
        // kernel as that line gives it. "build" is the program's, as the
        // report's own state lines give it.
        if (input.system.hasMacOSVersion()) {
            payload["macOS"] = toJson(input.system.osVersion);
            payload["macOSBuild"] = toJson(input.system.osBuild);
        } else {
            payload["system"] = toJson(input.system.displayVersion());
            payload["kernel"] = toJson(input.system.osBuild);
        }
        payload["build"] = toJson(input.appBuild);
        if (input.volume) {
            VolumeStats volume = *input.volume;
            volume.name = diskName(input.system);
            payload["volume"] = toJson(volume);
        }
        if (input.coverage) {
            payload["coverageLevel"] = std::string(rawValue(input.coverage->level()));
        }
        Json findings = Json::array();
        // Each finding as the report's Findings table reads it.
        for (const StorageFinding& finding : input.findings) {
            const internal::FindingFigures figures = internal::findingFigures(finding, input, *this);
            Json entry{
                {"rule", toJson(finding.rule.id)},
                {"ruleVersion", finding.rule.version},
                {"title", toJson(finding.title)},
                {"category", std::string(rawValue(finding.category))},
                {"safety", std::string(rawValue(finding.safety.level))},
                {"status", std::string(rawValue(figures.status))},
            };
            if (figures.allocatedBytes) {
                entry["allocatedBytes"] = *figures.allocatedBytes;
            }
            if (figures.logicalBytes) {
                entry["logicalBytes"] = *figures.logicalBytes;
            }
            if (figures.keptBy) {
                entry["keptBy"] = *figures.keptBy;
            }
            findings.push_back(std::move(entry));
        }
        payload["findings"] = std::move(findings);
        return payload;
    });
}

std::expected<std::string, ExportError>
PrivacyReportExporter::historyExport(std::span<const StorageSnapshot> snapshots,
                                     std::span<const CleanupReceipt> receipts, Date exportedAt,
                                     const SystemInfo& system) const
{
    return exported(redactor, [&] {
        Json document = Json::object();
        document["exportedAt"] = dateJson(exportedAt);
        Json snapshotList = Json::array();
        const std::string disk = diskName(system);
        for (const StorageSnapshot& snapshot : snapshots) {
            snapshotList.push_back(snapshotJson(snapshot, disk));
        }
        Json receiptList = Json::array();
        for (const CleanupReceipt& receipt : receipts) {
            receiptList.push_back(receiptJson(receipt, redactor));
        }
        document["snapshots"] = std::move(snapshotList);
        document["receipts"] = std::move(receiptList);
        return document;
    });
}

} // namespace korvane
