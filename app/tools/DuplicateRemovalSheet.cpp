#include "tools/DuplicateRemovalSheet.h"

#include "cleanup/TrashOutcomeFooter.h"
#include "components/Components.h"
#include "components/QtText.h"
#include "components/SmoothDisclosure.h"
#include "model/AppModel.h"
#include "support/Localized.h"
#include "tools/ExploreTexts.h"
#include "tools/RemovalSheetParts.h"
#include "tools/RemovalTexts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane::app {

DuplicateRemovalSheet::DuplicateRemovalSheet(AppModel& model, std::function<void()> dismiss,
                                             QWidget* parent)
    : RemovalSheetFrame(model, std::move(dismiss), "duplicates.removal", size, parent)
{
    refresh();
}

QWidget* DuplicateRemovalSheet::buildReview(const DuplicateRemovalFlow& flow)
{
    QVBoxLayout* stageLayout = nullptr;
    QWidget* stage = makeStage("review", 0, {}, &stageLayout);
    const auto selected = static_cast<std::int64_t>(flow.selectedFiles().size());

    auto* header = new QWidget(stage);
    auto* headerLines = new QVBoxLayout(header);
    headerLines->setContentsMargins(24, 24, 24, 24);
    headerLines->setSpacing(4);
    QLabel* title =
        plainLabel(localized("Review Copies", "Duplicate removal title"), 17, QFont::DemiBold, header);
    title->setObjectName(QStringLiteral("duplicates.removal.title"));
    headerLines->addWidget(title);
    QLabel* summary = removalSecondaryLabel(
        duplicateReviewSummary(selected, flow.selectedBytes(), flow.method), 13, header);
    summary->setObjectName(QStringLiteral("duplicates.removal.summary"));
    headerLines->addWidget(summary);
    stageLayout->addWidget(header);
    stageLayout->addWidget(removalDivider(stage));

    auto* scroll = new QScrollArea(stage);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    for (const DuplicateSetSelection& set : flow.sets) {
        const auto ticked = [&](const DuplicateFileItem& file) {
            return std::ranges::find(set.selectedFileIDs, file.url) != set.selectedFileIDs.end();
        };
        auto* section = new GroupedSection(
            duplicateSetName(set.group.id, m_tools.duplicates()),
            duplicateSetSubtitle(
                static_cast<std::int64_t>(std::ranges::count_if(set.group.files, ticked)),
                static_cast<std::int64_t>(set.group.files.size())),
            std::nullopt, std::nullopt, nullptr, content);
        section->setObjectName(QStringLiteral("duplicates.removal.set"));
        for (const DuplicateFileItem& file : set.group.files) {
            const bool goes = ticked(file);
            auto* row = new QWidget(section);
            row->setObjectName(QStringLiteral("duplicates.removal.copy"));
            row->setMinimumHeight(28);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(16, 8, 16, 8);
            line->setSpacing(12);
            QLabel* icon = plainLabel(symbolGlyph(goes ? "trash" : "checkmark.circle"), 13,
                                      std::nullopt, row);
            icon->setFixedWidth(18);
            setTextColor(icon, goes ? Palette::secondaryText(currentAppearance())
                                    : Palette::greenText(currentAppearance()));
            line->addWidget(icon);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(plainLabel(pathName(file.url), 13, std::nullopt, row));
            const std::string folder = parentFolder(file.url);
            QLabel* place = removalSecondaryLabel(m_tools.locationName(folder), 10, row);
            place->setWordWrap(false);
            place->setToolTip(qt(folder));
            texts->addWidget(place);
            line->addLayout(texts, 1);
            QLabel* fate = plainLabel(duplicateCopyFate(goes, flow.method), 12, std::nullopt, row);
            fate->setObjectName(QStringLiteral("duplicates.removal.copy.fate"));
            line->addWidget(fate);
            row->setAccessibleName(qt(pathName(file.url) + ", " +
                                      duplicateCopyFate(goes, flow.method)));
            section->addRow(row, 16);
        }
        column->addWidget(section);
    }

    // More Options: the method, and the tick a permanent deletion needs.
    StorageToolsModel* tools = &m_tools;
    auto* options = new QWidget(content);
    auto* optionsColumn = new QVBoxLayout(options);
    optionsColumn->setContentsMargins(0, 8, 0, 0);
    optionsColumn->setSpacing(12);
    optionsColumn->addWidget(makeMethodControls(flow, options));
    if (isPermanent(flow.method)) {
        optionsColumn->addWidget(makeReviewedBox(
            localized("I reviewed every selected copy", "Duplicate removal checkbox"), flow,
            options));
    }
    auto* disclosure = new SmoothDisclosure(
        plainLabel(localized("More Options", "Duplicate removal disclosure"), 13, std::nullopt),
        options, content);
    disclosure->setObjectName(QStringLiteral("duplicates.moreOptions"));
    // It stays open while permanent deletion is chosen.
    disclosure->setExpanded(m_showMoreOptions || isPermanent(flow.method));
    QPointer<SmoothDisclosure> disclosureRef(disclosure);
    disclosure->onExpandedChanged = [this, disclosureRef, tools](bool expanded) {
        m_showMoreOptions = expanded;
        const auto& open = tools->duplicateRemovalFlow();
        if (!expanded && open && isPermanent(open->method) && disclosureRef) {
            disclosureRef->setExpanded(true);
        }
    };
    column->addWidget(disclosure);
    column->addStretch(1);
    scroll->setWidget(content);
    stageLayout->addWidget(scroll, 1);
    stageLayout->addWidget(removalDivider(stage));

    // Escape reaches Cancel through the sheet host.
    stageLayout->addLayout(
        makeReviewButtons(duplicateConfirmTitle(selected, flow.method), stage));
    return stage;
}

QWidget* DuplicateRemovalSheet::buildRunning(const DuplicateRemovalFlow& flow)
{
    return makeRunningStage({160, 24, 160, 24},
                            localized("Rechecking selected copies…", "Duplicate removal running"),
                            nullptr, duplicateRunningText(flow.method));
}

QWidget* DuplicateRemovalSheet::buildDone(const DuplicateRemovalFlow& flow)
{
    QVBoxLayout* outer = nullptr;
    QWidget* stage = makeStage("result", 0, {}, &outer);
    auto* scroll = new QScrollArea(stage);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(120, 24, 120, 24);
    layout->setSpacing(16);
    const DuplicateRemovalSummary summary = summarizeDuplicateRemoval(flow.stage.transactions);
    layout->addStretch(1);
    layout->addWidget(removalOutcomeIcon(summary.complete && !summary.persistenceFailure, content),
                      0, Qt::AlignHCenter);
    QLabel* title = plainLabel(duplicateDoneTitle(summary, flow.method), 17, QFont::DemiBold,
                               content);
    title->setObjectName(QStringLiteral("duplicates.removal.result.title"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    const auto centred = [&](const std::string& text, const char* name) {
        QLabel* label = removalSecondaryLabel(text, 12, content);
        label->setObjectName(QString::fromLatin1(name));
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    };
    centred(duplicateDoneDetail(summary, flow.method), "duplicates.removal.result.detail");
    for (const std::string& refusal : summary.refusals) {
        centred(refusal, "duplicates.removal.result.refusal");
    }
    if (!isPermanent(flow.method)) {
        layout->addWidget(makeTrashFooter(content));
    }
    for (const DuplicateRemovalItemResult& failed : summary.failed) {
        auto* entry = new QWidget(content);
        entry->setObjectName(QStringLiteral("duplicates.removal.result.failed"));
        auto* lines = new QVBoxLayout(entry);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        QLabel* path = plainLabel(failed.originalURL, 10, std::nullopt, entry);
        QFont mono = path->font();
        mono.setFamily(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        path->setFont(mono);
        path->setTextInteractionFlags(Qt::TextSelectableByMouse);
        path->setAlignment(Qt::AlignCenter);
        path->setWordWrap(true);
        lines->addWidget(path);
        QLabel* why = removalSecondaryLabel(
            failed.errorMessage.value_or(localized("Not moved.", "A copy that was not removed")),
            10, entry);
        why->setAlignment(Qt::AlignCenter);
        lines->addWidget(why);
        layout->addWidget(entry);
    }
    if (summary.persistenceFailure) {
        layout->addWidget(makePersistenceNotice(
            duplicatePersistenceMessage(*summary.persistenceFailure), content));
    }
    layout->addWidget(makeDoneButton(content), 0, Qt::AlignHCenter);
    layout->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return stage;
}

} // namespace korvane::app
