#include "tools/LargestFileRemovalSheet.h"

#include "cleanup/TrashOutcomeFooter.h"
#include "components/Components.h"
#include "components/QtText.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "tools/ExploreTexts.h"
#include "tools/RemovalSheetParts.h"
#include "tools/RemovalTexts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvane::app {

LargestFileRemovalSheet::LargestFileRemovalSheet(AppModel& model, std::function<void()> dismiss,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_tools(model.storageTools())
    , m_dismiss(std::move(dismiss))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("largest.removal.sheet"));
    setFixedSize(size);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    connect(&m_tools, &StorageToolsModel::largestFileRemovalFlowChanged, this,
            [this] { refresh(); });
    refresh();
}

void LargestFileRemovalSheet::refresh()
{
    const auto& flow = m_tools.largestFileRemovalFlow();
    if (!flow) {
        // The sheet is closing: nothing to show.
        if (m_stage) {
            m_stage->hide();
        }
        m_key.reset();
        return;
    }
    const Key key{flow->id, flow->stage.phase, flow->method};
    if (m_key != key) {
        m_key = key;
        if (m_stage) {
            // Out of the sheet now (a search by name finds only the new
            // stage), deleted once the event that replaced it is handled.
            m_layout->removeWidget(m_stage);
            m_stage->hide();
            m_stage->setParent(nullptr);
            m_stage->deleteLater();
        }
        m_controls = nullptr;
        m_reviewed = nullptr;
        m_confirm = nullptr;
        m_footer = nullptr;
        switch (flow->stage.phase) {
        case LargestFileRemovalStage::Phase::review:
            m_stage = buildReview(*flow);
            break;
        case LargestFileRemovalStage::Phase::running:
            m_stage = buildRunning(*flow);
            break;
        case LargestFileRemovalStage::Phase::done:
            m_stage = buildDone(*flow);
            break;
        }
        m_layout->addWidget(m_stage);
        m_stage->show();
    }
    // What changes within a stage.
    if (m_controls) {
        m_controls->showConfirmation(flow->permanentConfirmation);
    }
    if (m_reviewed && m_reviewed->isChecked() != flow->reviewedPaths) {
        const QSignalBlocker quiet(m_reviewed);
        m_reviewed->setChecked(flow->reviewedPaths);
    }
    if (m_confirm) {
        m_confirm->setEnabled(flow->canConfirm());
    }
    if (m_footer) {
        m_footer->setInputs(
            {flow->inTrashBytes, flow->inTrashCount, flow->trashedItems, flow->trashDeletion});
        m_footer->setVisible(flow->trashDeletion.phase != TrashDeletionState::Phase::notOffered);
    }
}

QWidget* LargestFileRemovalSheet::buildReview(const LargestFileRemovalFlow& flow)
{
    QVBoxLayout* stageLayout = nullptr;
    QWidget* stage =
        removalStage("largest.removal.review", size, 0, {}, &stageLayout, this);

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

    StorageToolsModel* tools = &m_tools;
    m_controls = new RemovalMethodControls(
        flow.method, [tools](RemovalMethod method) { tools->setLargestFileRemovalMethod(method); },
        [tools](std::string typed) {
            tools->modifyLargestFileRemovalFlow(
                [&](LargestFileRemovalFlow& open) { open.permanentConfirmation = typed; });
        },
        content);
    column->addWidget(m_controls);

    if (!isPermanent(flow.method)) {
        if (const auto note = otherDriveTrashNote(trashVolumeNames(paths))) {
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
    const std::string home = m_tools.homeFolder();
    for (const LargestFileItem& file : flow.files) {
        auto* row = new QWidget(section);
        auto* lines = new QVBoxLayout(row);
        lines->setContentsMargins(16, 8, 16, 8);
        lines->setSpacing(3);
        QLabel* name = plainLabel(pathName(file.url), 12, QFont::Medium, row);
        name->setObjectName(QStringLiteral("largest.removal.file.name"));
        lines->addWidget(name);
        QLabel* place =
            removalSecondaryLabel(exploreLocationName(parentFolder(file.url), home), 10, row);
        place->setObjectName(QStringLiteral("largest.removal.file.location"));
        place->setToolTip(qt(file.url));
        lines->addWidget(place);
        lines->addWidget(removalSecondaryLabel(ByteFormat::string(file.allocatedBytes), 10, row));
        section->addRow(row, 16);
    }
    column->addWidget(section);

    if (isPermanent(flow.method)) {
        m_reviewed = new QCheckBox(
            qt(localized("I reviewed every selected file", "Largest-file removal checkbox")),
            content);
        m_reviewed->setObjectName(QStringLiteral("largest.removal.reviewed"));
        m_reviewed->setChecked(flow.reviewedPaths);
        connect(m_reviewed, &QCheckBox::toggled, this, [tools](bool on) {
            tools->modifyLargestFileRemovalFlow(
                [on](LargestFileRemovalFlow& open) { open.reviewedPaths = on; });
        });
        column->addWidget(m_reviewed);
    }
    column->addStretch(1);
    scroll->setWidget(content);
    stageLayout->addWidget(scroll, 1);
    stageLayout->addWidget(removalDivider(stage));

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 16, 16, 16);
    auto* cancel = new QPushButton(qt(localized("Cancel", "Closes the removal review")), stage);
    cancel->setObjectName(QStringLiteral("largest.removal.cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { m_dismiss(); });
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    m_confirm = removalConfirmButton(largestConfirmTitle(flow.method), "largest.removal.confirm",
                                     stage);
    connect(m_confirm, &QPushButton::clicked, this,
            [tools] { tools->confirmLargestFileRemoval(); });
    buttons->addWidget(m_confirm);
    stageLayout->addLayout(buttons);
    return stage;
}

QWidget* LargestFileRemovalSheet::buildRunning(const LargestFileRemovalFlow& flow)
{
    QVBoxLayout* layout = nullptr;
    QWidget* stage = removalStage("largest.removal.running", size, 16, {24, 24, 24, 24}, &layout,
                                  this);
    layout->addStretch(1);
    auto* spinner = new QProgressBar(stage);
    spinner->setRange(0, 0); // indeterminate
    spinner->setTextVisible(false);
    spinner->setFixedWidth(240);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    QLabel* title = plainLabel(largestRunningTitle(flow.method), 13, QFont::Bold, stage);
    title->setObjectName(QStringLiteral("largest.removal.running.title"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    QLabel* text = removalSecondaryLabel(
        localized("Korvane rechecks every path and records each result in Activity.",
                  "Largest-file removal running"),
        12, stage);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addStretch(1);
    return stage;
}

QWidget* LargestFileRemovalSheet::buildDone(const LargestFileRemovalFlow& flow)
{
    QVBoxLayout* layout = nullptr;
    QWidget* stage =
        removalStage("largest.removal.result", size, 16, {100, 24, 100, 24}, &layout, this);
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
        AppModel* model = &m_model;
        auto footerSlot = std::make_shared<QPointer<TrashOutcomeFooter>>();
        m_footer = new TrashOutcomeFooter(
            "largest.removal", TrashOutcomeFooter::Wording::amount,
            [model] { model->openTrash(); },
            [model, footerSlot] {
                if (!*footerSlot) {
                    return;
                }
                // Exactly the items the footer shows, as they were then.
                QPointer<AppModel> weak(model);
                ModelTask::start([weak, items = (*footerSlot)->inputs().items](
                                     std::stop_token) -> QCoro::Task<> {
                    if (weak) {
                        co_await weak->deleteFromTrash(items);
                    }
                });
            },
            stage);
        *footerSlot = m_footer;
        layout->addWidget(m_footer);
    }
    if (transaction.persistenceFailure) {
        auto* notice = new InlineNotice(
            InlineNotice::Style::failure,
            localized("Not saved to Activity", "Removal result: the record failed to save"),
            transaction.persistenceFailure->localizedDescription, std::nullopt, {}, stage);
        notice->setObjectName(QStringLiteral("largest.removal.persistenceWarning"));
        layout->addWidget(notice);
    }
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* activity =
        new QPushButton(qt(localized("Show in Activity", "Opens the removal's record")), stage);
    activity->setObjectName(QStringLiteral("largest.removal.showInActivity"));
    activity->setAutoDefault(false);
    AppModel* model = &m_model;
    connect(activity, &QPushButton::clicked, this, [this, model] {
        m_dismiss();
        model->showActivity(ActivityTab::cleanups);
    });
    buttons->addWidget(activity);
    auto* done = new QPushButton(qt(localized("Done", "Closes the finished removal")), stage);
    done->setObjectName(QStringLiteral("largest.removal.done"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, [this] { m_dismiss(); });
    buttons->addWidget(done);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return stage;
}

} // namespace korvane::app
