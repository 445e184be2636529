#include "map/MapPresentation.h"

#include "support/Localized.h"
#include "text/ByteFormat.h"

#include <QString>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace korvane::app {

namespace {

using PlaceKind = MapBlock::Place::Kind;
using ChangeKind = MapBlock::Change::Kind;

bool isUnmeasuredHidden(const MapBlock& block)
{
    return block.place.kind == PlaceKind::hidden && !block.isComplete;
}

bool isWideScalar(char32_t scalar)
{
    return (scalar >= 0x3000 && scalar <= 0x9FFF) || (scalar >= 0xFF00 && scalar <= 0xFFEF);
}

bool isWide(const QString& text)
{
    const auto scalars = text.toUcs4();
    return std::ranges::any_of(scalars, [](char32_t scalar) { return isWideScalar(scalar); });
}

double roundHalfAwayFromZero(double value)
{
    return value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
}

} // namespace

MapColor mapColor(const MapBlock& block)
{
    if (isUnmeasuredHidden(block))
        return MapColor::notMeasured;
    if (block.place.kind == PlaceKind::hidden && block.change.kind == ChangeKind::noHistory)
        return MapColor::notMeasured;
    switch (block.change.kind) {
    case ChangeKind::grewALot:
        return MapColor::grewALot;
    case ChangeKind::grew:
        return MapColor::grew;
    case ChangeKind::aboutTheSame:
        return MapColor::aboutTheSame;
    case ChangeKind::shrank:
        return MapColor::shrank;
    case ChangeKind::noHistory:
        return MapColor::noHistory;
    }
    return MapColor::noHistory;
}

bool isHatched(const MapBlock& block)
{
    return block.change.kind == ChangeKind::noHistory || isUnmeasuredHidden(block);
}

std::vector<MapLegendItem> mapLegendItems(bool showsUnmeasured)
{
    std::vector<MapLegendItem> items{
        {localized("Grew a lot", "Storage map legend"), MapColor::grewALot, false},
        {localized("Grew", "Storage map legend"), MapColor::grew, false},
        {localized("About the same", "Storage map: a block that hardly changed"),
         MapColor::aboutTheSame, false},
        {localized("Shrank", "Storage map legend"), MapColor::shrank, false},
        {localized("No history yet", "Storage map: a block with no earlier size to compare with"),
         MapColor::noHistory, true},
    };
    if (showsUnmeasured) {
        items.push_back({localized("Not measured yet", "A size Korvane hasn't measured yet"),
                         MapColor::notMeasured, true});
    }
    return items;
}

std::optional<MapNote> mapNote(const MapBlock& block)
{
    if (isUnmeasuredHidden(block))
        return std::nullopt;
    if (block.place.kind == PlaceKind::hidden) {
        return MapNote{localized("macOS doesn't let apps look inside this space. Its size comes "
                                 "from the disk's own totals.",
                                 "Storage map: how the space hidden by macOS is measured"),
                       "eye.slash"};
    }
    if (!block.isComplete) {
        return MapNote{localized("At least this size: Korvane couldn't read every folder inside.",
                                 "Storage map: a block only partly read"),
                       "lock"};
    }
    if (block.place.kind == PlaceKind::smaller) {
        return MapNote{localized("Items too small to draw on their own, together. Open it to see "
                                 "them.",
                                 "Storage map: the Smaller items block"),
                       "square.stack"};
    }
    if (block.since)
        return std::nullopt;
    if (block.change.kind != ChangeKind::noHistory) {
        return MapNote{localized("Measured by Korvane at both scans.",
                                 "Storage map: a block measured now and before"),
                       "checkmark.circle"};
    }
    return MapNote{localized("No earlier scan measured it, so there's nothing to compare yet.",
                             "Storage map: a block with no history"),
                   "clock"};
}

std::string breadcrumbRootTitle(const std::string& driveName)
{
    if (!driveName.empty())
        return driveName;
    return localized("Your Mac", "Storage map: the top of the breadcrumb, the whole disk");
}

std::string mapActionTitle(MapAction action)
{
    switch (action) {
    case MapAction::open:
        return localized("Open", "Storage map: go inside the selected block");
    case MapAction::openSystemData:
        return localized("Open System Data", "Storage map: System Data's own page");
    case MapAction::revealInFinder:
        return localized("Show in Finder", "Storage map: show the selected folder in Finder");
    case MapAction::reviewInCleanUp:
        return localized("Review in Clean Up…",
                         "Storage map: Clean Up's review of what a rule found here");
    case MapAction::keepAnEyeOn:
        return localized("Keep an Eye on This Folder",
                         "Storage map: give the selected folder its own line in What Changed");
    case MapAction::privacyAndAccess:
        return localized("Privacy & Access…", "Storage map: the page that explains Full Disk "
                                              "Access, for space Korvane couldn't read");
    case MapAction::moveToTrash:
        return localized("Move to Trash…", "Storage map: review the selected file's removal");
    }
    return {};
}

std::string mapActionSymbol(MapAction action)
{
    switch (action) {
    case MapAction::open:
        return "arrow.down.right.circle";
    case MapAction::openSystemData:
        return "gearshape.2";
    case MapAction::revealInFinder:
        return "folder";
    case MapAction::reviewInCleanUp:
        return "sparkles";
    case MapAction::keepAnEyeOn:
        return "eye";
    case MapAction::privacyAndAccess:
        return "hand.raised";
    case MapAction::moveToTrash:
        return "trash";
    }
    return {};
}

std::string mapActionIdentifier(MapAction action)
{
    return "map.action." + std::string(rawValue(action));
}

std::optional<MapCoverage> MapCoverage::of(const DiskMap::Coverage& figures)
{
    if (figures.used < 1 ||
        (figures.notMeasured < 1 && figures.hiddenBySystem < 1 && figures.excess < 1 &&
         figures.sharedAgain < 1))
        return std::nullopt;
    return MapCoverage{figures.used,           figures.measured(), figures.notMeasured,
                       figures.hiddenBySystem, figures.reason,     figures.excess,
                       figures.sharedAgain};
}

std::int64_t MapCoverage::share() const
{
    return DiskMap::Coverage{
        .used = usedBytes, .notMeasured = notMeasuredBytes, .hiddenBySystem = macOSBytes}
        .share();
}

std::string coverageMeasuredLine(const MapCoverage& coverage)
{
    return localized("Korvane measured %@ of the %@ in use (%lld%%).",
                     "Storage map coverage: measured space, used space and the share",
                     {ByteFormat::string(coverage.measuredBytes),
                      ByteFormat::string(coverage.usedBytes), coverage.share()});
}

std::string coverageHiddenLine(const MapCoverage& coverage, bool needsAccess)
{
    std::vector<std::string> sentences;
    if (coverage.notMeasuredBytes >= 1) {
        const std::string size = ByteFormat::string(coverage.notMeasuredBytes);
        using Unmeasured = DiskMap::Unmeasured;
        if (needsAccess) {
            sentences.push_back(
                localized("%@ isn't measured yet: some folders, such as Desktop and Documents, "
                          "need Full Disk Access. Allowing it measures more, though some space "
                          "always stays with macOS.",
                          "Storage map coverage: space not measured without Full Disk Access",
                          {size}));
        } else if (!coverage.reason) {
            sentences.push_back(localized("%@ isn't measured yet.",
                                          "Storage map coverage: space not measured, no reason "
                                          "known",
                                          {size}));
        } else {
            switch (*coverage.reason) {
            case Unmeasured::unreadableFolders:
                sentences.push_back(localized("%@ isn't measured yet: Korvane couldn't read some "
                                              "folders.",
                                              "Storage map coverage: space not measured", {size}));
                break;
            case Unmeasured::foldersPending:
                sentences.push_back(localized(
                    "%@ isn't measured yet: Korvane is still measuring your folders.",
                    "Storage map coverage: space not measured while the folders are measured",
                    {size}));
                break;
            case Unmeasured::needsHelper:
                sentences.push_back(localized(
                    "%@ isn't measured yet: only the administrator helper can read all of the "
                    "system's folders.",
                    "Storage map coverage: space of system folders only root can read", {size}));
                break;
            case Unmeasured::unsizedSnapshots:
                sentences.push_back(localized(
                    "%@ isn't measured yet: backup snapshots are in it, whose size btrfs doesn't "
                    "keep while its quotas are off (sudo btrfs quota enable /).",
                    "Storage map coverage: space of backup snapshots of no known size", {size}));
                break;
            case Unmeasured::partlySizedSnapshots:
                sentences.push_back(localized(
                    "%@ isn't measured yet: it holds what backup snapshots share with each other "
                    "beyond the least btrfs counts for them.",
                    "Storage map coverage: space of backup snapshots sized only as a lower bound",
                    {size}));
                break;
            case Unmeasured::unreadablePlaces:
                sentences.push_back(localized(
                    "%@ isn't measured yet: Korvane couldn't read all of the system's folders.",
                    "Storage map coverage: space of system folders that couldn't be read", {size}));
                break;
            case Unmeasured::outsideHome:
                sentences.push_back(localized(
                    "%@ isn't measured yet: it lies outside your home folder, in none of the "
                    "places Korvane measures.",
                    "Storage map coverage: space outside the home that no measured place holds",
                    {size}));
                break;
            case Unmeasured::outsideHomeOrUnreadItems:
                sentences.push_back(localized(
                    "%@ isn't measured yet: it lies outside your home folder, in none of the "
                    "places Korvane measures, or in the parts of the system's folders it "
                    "couldn't read.",
                    "Storage map coverage: space outside the home that no measured place holds, "
                    "beside system folders read all but some items",
                    {size}));
                break;
            }
        }
    }
    if (coverage.macOSBytes >= 1) {
        sentences.push_back(localized("macOS keeps %@ that no app can look inside.",
                                      "Storage map coverage: space hidden by macOS",
                                      {ByteFormat::string(coverage.macOSBytes)}));
    }
    if (coverage.excessBytes >= 1 || coverage.sharedAgainBytes >= 1) {
        sentences.push_back(
            DiskMap::excessSentence(coverage.excessBytes, coverage.sharedAgainBytes));
    }
    std::string line;
    for (const std::string& sentence : sentences)
        line += (line.empty() ? "" : " ") + sentence;
    return line;
}

std::string coverageSymbol(const MapCoverage& coverage)
{
    return coverage.notMeasuredBytes < 1 ? "eye.slash" : "square.dashed";
}

bool coverageOffersAccess(const MapCoverage& coverage, bool needsAccess)
{
    return needsAccess && coverage.notMeasuredBytes > 0;
}

bool hasWideCharacters(std::string_view text)
{
    return isWide(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

std::vector<std::string> labelTokens(std::string_view title)
{
    std::vector<std::string> tokens;
    std::size_t start = 0;
    while (start <= title.size()) {
        std::size_t end = title.find(' ', start);
        if (end == std::string_view::npos)
            end = title.size();
        const std::string_view word = title.substr(start, end - start);
        start = end + 1;
        if (word.empty())
            continue;
        const QString text = QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        QString run;
        qsizetype from = 0;
        for (qsizetype to = finder.toNextBoundary(); to != -1; to = finder.toNextBoundary()) {
            const QString character = text.mid(from, to - from);
            from = to;
            if (isWide(character)) {
                if (!run.isEmpty())
                    tokens.push_back(std::exchange(run, {}).toStdString());
                tokens.push_back(character.toStdString());
            } else {
                run += character;
            }
        }
        if (!run.isEmpty())
            tokens.push_back(run.toStdString());
    }
    return tokens;
}

bool fitBlockLabel(const std::string& title, const MapRect& rect, double factor,
                   const TextWidth& width)
{
    const double innerWidth = rect.width - 3 - 16;
    if (innerWidth <= 40)
        return false;
    const double innerHeight = rect.height - 3 - 16;
    if (innerHeight <= roundHalfAwayFromZero(16 * factor))
        return false;
    double narrow = 0;
    double wide = 0;
    bool anyNarrow = false;
    for (const std::string& token : labelTokens(title)) {
        if (hasWideCharacters(token)) {
            wide = std::max(wide, width(token));
        } else {
            anyNarrow = true;
            narrow = std::max(narrow, width(token));
        }
    }
    if (anyNarrow && hasWideCharacters(title))
        narrow *= 1.2;
    narrow += 6;
    return innerWidth >= std::max(narrow, wide);
}

std::string blockSizeText(const MapBlock& block)
{
    return ByteFormat::total(block.bytes, block.isComplete);
}

std::string blockSecondLine(const MapBlock& block)
{
    std::string line = blockSizeText(block);
    if (block.change.kind != ChangeKind::noHistory &&
        block.change.kind != ChangeKind::aboutTheSame && !isUnmeasuredHidden(block)) {
        line += " \u00B7 " + block.change.text();
    }
    return line;
}

std::vector<MapBlock> smallBlocks(const std::vector<MapBlock>& blocks,
                                  const std::set<std::string>& unlabeled)
{
    std::vector<MapBlock> small;
    for (const MapBlock& block : blocks) {
        if (unlabeled.contains(block.id))
            small.push_back(block);
    }
    return small;
}

namespace {
const MapBlock* blockWithID(const std::vector<MapBlock>& blocks,
                            const std::optional<std::string>& id)
{
    if (!id)
        return nullptr;
    const auto found =
        std::ranges::find_if(blocks, [&](const MapBlock& block) { return block.id == *id; });
    return found == blocks.end() ? nullptr : &*found;
}
} // namespace

std::optional<MapBlock> selectedBlock(const MapModel::Level& level,
                                      const std::optional<std::string>& selectedID)
{
    if (const MapBlock* found = blockWithID(level.blocks, selectedID))
        return *found;
    return level.current;
}

std::optional<MapBlock> focusBlock(const MapModel::Level& level,
                                   const std::optional<std::string>& hoveredID,
                                   const std::optional<std::string>& selectedID)
{
    if (const MapBlock* found = blockWithID(level.blocks, hoveredID))
        return *found;
    return selectedBlock(level, selectedID);
}

std::string detailSentence(const MapModel::Level& level, const std::optional<MapBlock>& focus)
{
    if (focus && level.map)
        return level.map->sentence(*focus);
    return localized("Hover over a block to see what it is and how it changed. Click a block to "
                     "see what's inside it.",
                     "Storage map: the sentence area before anything is selected");
}

std::int64_t listScale(const std::vector<MapBlock>& blocks)
{
    std::int64_t largest = 0;
    for (const MapBlock& block : blocks)
        largest = std::max(largest, block.bytes);
    return largest >= 2 ? largest : 1;
}

double listBarWidth(double available, std::int64_t bytes, std::int64_t scale)
{
    return std::max(3.0, available * static_cast<double>(bytes) /
                             static_cast<double>(std::max<std::int64_t>(scale, 1)));
}

std::string listChangeText(const MapBlock& block)
{
    if (isUnmeasuredHidden(block))
        return localized("Not measured yet", "A size Korvane hasn't measured yet");
    return block.change.text();
}

} // namespace korvane::app
