#include "tools/DuplicateRemovalSheet.h"

#include "cleanup/TrashOutcomeFooter.h"
#include "components/Components.h"
#include "components/QtText.h"
#include "components/SmoothDisclosure.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "support/Localized.h"
#include "tools/ExploreTexts.h"
#include "tools/RemovalSheetParts.h"
#include "tools/RemovalTexts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane::app {

DuplicateRemovalSheet::DuplicateRemovalSheet(AppModel& model, std::function<void()> dismiss,
                                             QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_tools(model.storageTools())
    , m_dismiss(std::move(dismiss))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("duplicates.removal.sheet"));
    setFixedSize(size);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    connect(&m_tools, &StorageToolsModel::duplicateRemovalFlowChanged, this,
            [this] { refresh(); });
    refresh();
}

void DuplicateRemovalSheet::refresh()
{
    const auto& flow = m_tools.duplicateRemovalFlow();
    if (!flow) {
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
        case DuplicateRemovalStage::Phase::review:
            m_stage = buildReview(*flow);
            break;
        case DuplicateRemovalStage::Phase::running:
            m_stage = buildRunning(*flow);
            break;
        case DuplicateRemovalStage::Phase::done:
            m_stage = buildDone(*flow);
            break;
        }
        m_layout->addWidget(m_stage);
        m_stage->show();
    }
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

QWidget* DuplicateRemovalSheet::buildReview(const DuplicateRemovalFlow& flow)
{
    QVBoxLayout* stageLayout = nullptr;
    QWidget* stage = removalStage("duplicates.removal.review", size, 0, {}, &stageLayout, this);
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
    const std::string home = m_tools.homeFolder();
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
            QLabel* place = removalSecondaryLabel(exploreLocationName(folder, home), 10, row);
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
    m_controls = new RemovalMethodControls(
        flow.method, [tools](RemovalMethod method) { tools->setDuplicateRemovalMethod(method); },
        [tools](std::string typed) {
            tools->modifyDuplicateRemovalFlow(
                [&](DuplicateRemovalFlow& open) { open.permanentConfirmation = typed; });
        },
        options);
    optionsColumn->addWidget(m_controls);
    if (isPermanent(flow.method)) {
        m_reviewed = new QCheckBox(
            qt(localized("I reviewed every selected copy", "Duplicate removal checkbox")), options);
        m_reviewed->setObjectName(QStringLiteral("duplicates.removal.reviewed"));
        m_reviewed->setChecked(flow.reviewedPaths);
        connect(m_reviewed, &QCheckBox::toggled, this, [tools](bool on) {
            tools->modifyDuplicateRemovalFlow(
                [on](DuplicateRemovalFlow& open) { open.reviewedPaths = on; });
        });
        optionsColumn->addWidget(m_reviewed);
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

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 16, 16, 16);
    auto* cancel = new QPushButton(qt(localized("Cancel", "Closes the removal review")), stage);
    cancel->setObjectName(QStringLiteral("duplicates.removal.cancel"));
    cancel->setAutoDefault(false);
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(cancel, &QPushButton::clicked, this, [this] { m_dismiss(); });
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    m_confirm = removalConfirmButton(duplicateConfirmTitle(selected, flow.method),
                                     "duplicates.removal.confirm", stage);
    connect(m_confirm, &QPushButton::clicked, this, [tools] { tools->confirmDuplicateRemoval(); });
    buttons->addWidget(m_confirm);
    stageLayout->addLayout(buttons);
    return stage;
}

QWidget* DuplicateRemovalSheet::buildRunning(const DuplicateRemovalFlow& flow)
{
    QVBoxLayout* layout = nullptr;
    QWidget* stage = removalStage("duplicates.removal.running", size, 16, {160, 24, 160, 24},
                                  &layout, this);
    layout->addStretch(1);
    auto* spinner = new QProgressBar(stage);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(240);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    QLabel* title = plainLabel(localized("Rechecking selected copies…", "Duplicate removal running"),
                               13, QFont::Bold, stage);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    QLabel* text = removalSecondaryLabel(duplicateRunningText(flow.method), 12, stage);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addStretch(1);
    return stage;
}

QWidget* DuplicateRemovalSheet::buildDone(const DuplicateRemovalFlow& flow)
{
    QVBoxLayout* outer = nullptr;
    QWidget* stage = removalStage("duplicates.removal.result", size, 0, {}, &outer, this);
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
        AppModel* model = &m_model;
        auto footerSlot = std::make_shared<QPointer<TrashOutcomeFooter>>();
        m_footer = new TrashOutcomeFooter(
            "duplicates.removal", TrashOutcomeFooter::Wording::amount,
            [model] { model->openTrash(); },
            [model, footerSlot] {
                if (!*footerSlot) {
                    return;
                }
                QPointer<AppModel> weak(model);
                ModelTask::start([weak, items = (*footerSlot)->inputs().items](
                                     std::stop_token) -> QCoro::Task<> {
                    if (weak) {
                        co_await weak->deleteFromTrash(items);
                    }
                });
            },
            content);
        *footerSlot = m_footer;
        layout->addWidget(m_footer);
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
        auto* notice = new InlineNotice(
            InlineNotice::Style::failure,
            localized("Not saved to Activity", "Removal result: the record failed to save"),
            duplicatePersistenceMessage(*summary.persistenceFailure), std::nullopt, {}, content);
        notice->setObjectName(QStringLiteral("duplicates.removal.persistenceWarning"));
        layout->addWidget(notice);
    }
    auto* done = new QPushButton(qt(localized("Done", "Closes the finished removal")), content);
    done->setObjectName(QStringLiteral("duplicates.removal.done"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, [this] { m_dismiss(); });
    layout->addWidget(done, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return stage;
}

} // namespace korvane::app
