#include "tools/LargestFileRemovalSheet.h"

#include "cleanup/TrashOutcomeFooter.h"
#include "components/Components.h"
#include "components/QtText.h"
#include "model/AppModel.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "tools/ExploreTexts.h"
#include "tools/RemovalSheetParts.h"
#include "tools/RemovalTexts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvane::app {

LargestFileRemovalSheet::LargestFileRemovalSheet(AppModel& model, std::function<void()> dismiss,
                                                 QWidget* parent)
    : RemovalSheetFrame(model, std::move(dismiss), "largest.removal", size, parent)
{
    refresh();
}

QWidget* LargestFileRemovalSheet::buildReview(const LargestFileRemovalFlow& flow)
{
    QVBoxLayout* stageLayout = nullptr;
    QWidget* stage = makeStage("review", 0, {}, &stageLayout);

    auto* scroll = new QScrollArea(stage);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    QLabel* title = plainLabel(localized("Review Selected Files", "Largest-file removal title"),
                               17, QFont::DemiBold, content);
    title->setObjectName(QStringLiteral("largest.removal.title"));
    column->addWidget(title);
    std::int64_t bytes = 0;
    std::vector<std::string> paths;
    for (const LargestFileItem& file : flow.files) {
        bytes += file.allocatedBytes;
        paths.push_back(file.url);
    }
    QLabel* count =
        plainLabel(largestReviewCountText(static_cast<std::int64_t>(flow.files.size()), bytes), 15,
                   QFont::DemiBold, content);
    count->setObjectName(QStringLiteral("largest.removal.count"));
    column->addWidget(count);

    column->addWidget(makeMethodControls(flow, content));

    if (!isPermanent(flow.method)) {
        if (const auto note =
                otherDriveTrashNote(trashVolumeNames(paths, m_tools.otherVolumes()))) {
            auto* drives = new InlineNotice(
                InlineNotice::Style::information,
                localized("Space comes back when that drive's Trash is emptied",
                          "Largest-file removal: files on other drives"),
                *note, std::nullopt, {}, content);
            drives->setObjectName(QStringLiteral("largest.removal.driveTrash"));
            column->addWidget(drives);
        }
    }

    auto* section = new GroupedSection(largestSectionTitle(flow.method), std::nullopt,
                                       std::nullopt, std::nullopt, nullptr, content);
    section->setObjectName(QStringLiteral("largest.removal.files"));
    for (const LargestFileItem& file : flow.files) {
        auto* row = new QWidget(section);
        auto* lines = new QVBoxLayout(row);
        lines->setContentsMargins(16, 8, 16, 8);
        lines->setSpacing(3);
        QLabel* name = plainLabel(pathName(file.url), 12, QFont::Medium, row);
        name->setObjectName(QStringLiteral("largest.removal.file.name"));
        lines->addWidget(name);
        QLabel* place =
            removalSecondaryLabel(m_tools.locationName(parentFolder(file.url)), 10, row);
        place->setObjectName(QStringLiteral("largest.removal.file.location"));
        place->setToolTip(qt(file.url));
        lines->addWidget(place);
        lines->addWidget(removalSecondaryLabel(ByteFormat::string(file.allocatedBytes), 10, row));
        section->addRow(row, 16);
    }
    column->addWidget(section);

    if (isPermanent(flow.method)) {
        column->addWidget(makeReviewedBox(
            localized("I reviewed every selected file", "Largest-file removal checkbox"), flow,
            content));
    }
    column->addStretch(1);
    scroll->setWidget(content);
    stageLayout->addWidget(scroll, 1);
    stageLayout->addWidget(removalDivider(stage));

    // Escape reaches Cancel through the sheet host.
    stageLayout->addLayout(makeReviewButtons(largestConfirmTitle(flow.method), stage));
    return stage;
}

QWidget* LargestFileRemovalSheet::buildRunning(const LargestFileRemovalFlow& flow)
{
    return makeRunningStage(
        {24, 24, 24, 24}, largestRunningTitle(flow.method), "largest.removal.running.title",
        localized("Korvane rechecks every path and records each result in Cleanup History.",
                  "Largest-file removal running"));
}

QWidget* LargestFileRemovalSheet::buildDone(const LargestFileRemovalFlow& flow)
{
    QVBoxLayout* layout = nullptr;
    QWidget* stage = makeStage("result", 16, {100, 24, 100, 24}, &layout);
    const LargestFileRemovalTransaction transaction =
        flow.stage.transaction.value_or(LargestFileRemovalTransaction{});
    layout->addStretch(1);
    layout->addWidget(removalOutcomeIcon(largestDoneSucceeded(transaction), stage), 0,
                      Qt::AlignHCenter);
    QLabel* title = plainLabel(largestDoneTitle(transaction), 17, QFont::DemiBold, stage);
    title->setObjectName(QStringLiteral("largest.removal.result.title"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    QLabel* detail = removalSecondaryLabel(largestDoneDetail(transaction), 12, stage);
    detail->setObjectName(QStringLiteral("largest.removal.result.detail"));
    detail->setAlignment(Qt::AlignCenter);
    layout->addWidget(detail);

    if (!isPermanent(flow.method)) {
        layout->addWidget(makeTrashFooter(stage));
    }
    if (transaction.persistenceFailure) {
        layout->addWidget(
            makePersistenceNotice(transaction.persistenceFailure->localizedDescription, stage));
    }
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* activity =
        new QPushButton(buttonText(localized("Show in Cleanup History", "Opens the removal's record")), stage);
    activity->setObjectName(QStringLiteral("largest.removal.showInActivity"));
    activity->setAutoDefault(false);
    AppModel* model = &m_model;
    connect(activity, &QPushButton::clicked, this, [this, model] {
        dismiss();
        model->showActivity(ActivityTab::cleanups);
    });
    buttons->addWidget(activity);
    buttons->addWidget(makeDoneButton(stage));
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return stage;
}

} // namespace korvane::app
