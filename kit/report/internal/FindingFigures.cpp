/*
 * Works out one finding's figures by trying sources in a fixed order and returning at the first
 * that applies: its own measured size of at least one byte, the size measured for its places, the
 * snapshot parts of System Data, its own measured zero, and last a text without a size. The keeper
 * and the safety text are settled first, because they hold whichever source gives the size.
 */
#include "report/internal/FindingFigures.h"

#include "paths/PathContext.h"
#include "safety/ManagedPlaces.h"
#include "support/CheckedNumber.h"
#include "support/EnumText.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "text/TextLanguage.h"

#include <algorithm>
#include <array>

namespace korvane::internal {

namespace {

using PartID = SystemDataBreakdown::PartID;

// A partial measurement still has a size to show; the status passed on tells the two apart.
bool isMeasured(MeasurementStatus status)
{
    return status == MeasurementStatus::measured || status == MeasurementStatus::partial;
}

// Who keeps what the finding holds, when another program does (Android
// Studio's system images, Docker's storage): what Largest Files and the
// removers mark by the same rule of managed places.
std::optional<std::string> keeper(const StorageFinding& finding, const PrivacyRedactor& redactor)
{
    // Ownership is looked up relative to the home folder, so without one there is no keeper and
    // the safety text is the level alone.
    if (redactor.homePath.empty()) {
        return std::nullopt;
    }
    // The items found, then the places the recipe names (where it found
    // nothing it could read, such as Docker's storage without the helper).
    std::vector<std::string> paths;
    for (const FindingItem& found : finding.items) {
        paths.push_back(found.url);
    }
    const PathContext context{.home = redactor.homePath, .temporaryDirectory = "/tmp"};
    for (const std::string& path : finding.rule.pathsOfThisSystem()) {
        // A path that cannot be expanded is still tried as written.
        paths.push_back(context.expand(path).value_or(path));
    }
    // The first owned path decides, so the items found take precedence over the recipe's places.
    for (const std::string& path : paths) {
        if (const auto place = ManagedPlaces::owningInHome(path, redactor.homePath)) {
            return ManagedPlaces::ownerName(place->owner);
        }
    }
    return std::nullopt;
}

// The backup snapshot parts of System Data, inside it or counted apart.
std::vector<const SystemDataBreakdown::Part*> snapshotParts(const SystemDataBreakdown& breakdown)
{
    constexpr std::array ids{PartID::timeMachineSnapshots, PartID::updateSnapshots,
                             PartID::timeshiftSnapshots, PartID::snapperSnapshots};
    // The pointers refer into `breakdown`, which must outlive them with its lists unchanged.
    std::vector<const SystemDataBreakdown::Part*> parts;
    for (const auto* list : {&breakdown.inside, &breakdown.separately}) {
        for (const SystemDataBreakdown::Part& part : *list) {
            // `bytes` is tested for presence, so a part with a known size of 0 stays; one with
            // neither a size nor a snapshot count is left out.
            if (std::ranges::find(ids, part.id) != ids.end() &&
                (part.bytes || part.snapshotCount)) {
                parts.push_back(&part);
            }
        }
    }
    return parts;
}

} // namespace

FindingFigures findingFigures(const StorageFinding& finding, const ReportInput& input,
                              const PrivacyReportExporter& exporter)
{
    FindingFigures figures;
    figures.status = finding.status;
    figures.keptBy = keeper(finding, exporter.redactor);
    const std::string level = title(finding.safety.level);
    figures.safetyText =
        figures.keptBy
            ? localized("%@, kept by %@",
                        "Diagnostic report: a finding's safety and the program that keeps what "
                        "it holds",
                        {level, *figures.keptBy})
            : level;

    // A measured zero does not return here, so the sources below can still offer a better figure.
    if (isMeasured(finding.status) && finding.allocatedBytes() >= 1) {
        figures.allocatedBytes = finding.allocatedBytes();
        figures.logicalBytes = finding.logicalBytes();
        figures.sizeText = ByteFormat::string(*figures.allocatedBytes);
        return figures;
    }
    // One size is known for the places, so the logical size stays empty. The status becomes
    // measured even where the finding's own was a refusal.
    if (const auto placed = input.placeMeasured.find(finding.rule.id);
        placed != input.placeMeasured.end()) {
        figures.allocatedBytes = placed->second;
        figures.status = MeasurementStatus::measured;
        figures.sizeText = ByteFormat::string(placed->second);
        return figures;
    }
    if (finding.rule.probe == ProbeKind::localSnapshots && input.systemData) {
        const auto parts = snapshotParts(*input.systemData);
        if (!parts.empty()) {
            std::int64_t bytes = 0;
            bool complete = true;
            bool anyKnown = false;
            std::vector<std::string> texts;
            for (const SystemDataBreakdown::Part* part : parts) {
                if (part->bytes) {
                    // Stops at the limit of the type instead of overflowing.
                    bytes = saturatingAdd(bytes, *part->bytes);
                    anyKnown = true;
                }
                // One part that is unsized, partial or unchecked makes the sum partial: 2.7 GB
                // partial and 4.5 GB complete give 7.2 GB, partial.
                complete = complete && part->bytes && !part->isPartial && !part->couldntCheck;
                texts.push_back(localizedWithKey(
                    "report.separatePartAndSize", "%@ %@",
                    "Diagnostic report: a part counted apart from System Data and its size",
                    {title(part->id),
                     exporter.systemDataPartSize(*part, input.systemData->missingTotal)}));
            }
            // With snapshot counts alone the size stays empty and the finding keeps its own
            // status, while the text still lists the parts.
            if (anyKnown) {
                figures.allocatedBytes = bytes;
                figures.status = complete ? MeasurementStatus::measured : MeasurementStatus::partial;
            }
            figures.sizeText = TextLanguage::pairList(texts);
            return figures;
        }
    }
    // Reached by a finding measured below one byte for which no other source had a figure: here 0
    // is a result, not an unknown.
    if (isMeasured(finding.status)) {
        figures.allocatedBytes = finding.allocatedBytes();
        figures.logicalBytes = finding.logicalBytes();
        figures.sizeText = ByteFormat::string(finding.allocatedBytes());
        return figures;
    }
    figures.sizeText = finding.status == MeasurementStatus::accessDenied
                           ? localized("Needs access", "Finding page: size not readable")
                           : std::string("\u2014");
    return figures;
}

} // namespace korvane::internal
