#include "tools/AppUninstallSheet.h"

#include "cleanup/TrashOutcomeFooter.h"
#include "components/Components.h"
#include "components/FinishCheck.h"
#include "components/QtText.h"
#include "components/SmoothDisclosure.h"
#include "components/TextScale.h"
#include "components/Theme.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "model/StorageToolsModel.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "tools/RemovalSheetParts.h"
#include "tools/RemovalTexts.h"
#include "window/DetailPages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvane::app {

namespace P = UninstallSheetPresentation;
using UninstallPhase = AppUninstallStage::Phase;

namespace {

QLabel* secondary(const std::string& text, double size, QWidget* parent)
{
    return removalSecondaryLabel(text, size, parent);
}

// A path on one line, shortened in the middle; the whole path is its tooltip.
class MiddleElidedPath : public QLabel {
public:
    MiddleElidedPath(const std::string& text, double size, QWidget* parent)
        : QLabel(qt(text), parent)
    {
        setFont(TextScale::font(size));
        setTextFormat(Qt::PlainText);
        setToolTip(qt(text));
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(0);
        setTextColor(this, Palette::secondaryText(currentAppearance()));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, width()));
    }
};

QLabel* monospaced(const std::string& text, double size, QWidget* parent)
{
    QLabel* label = secondary(text, size, parent);
    QFont font = TextScale::font(size);
    font.setFamily(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A stage: a column without spacing, one accessible element named by its
// identifier.
QWidget* stageFrame(const char* name, QVBoxLayout** layout, QWidget* parent)
{
    QWidget* stage = removalStage(name, AppUninstallSheet::sheetSize, 0, {}, layout, parent);
    stage->setAccessibleName(QString::fromLatin1(name));
    return stage;
}

QHBoxLayout* bottomBar(QVBoxLayout* stageLayout)
{
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 16, 16, 16);
    bar->setSpacing(8);
    stageLayout->addLayout(bar);
    return bar;
}

QScrollArea* scrolled(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

InlineNotice::Style styleOf(P::Notice::Style style)
{
    return style == P::Notice::Style::information ? InlineNotice::Style::information
                                                  : InlineNotice::Style::attention;
}

// A notice whose title may be a long sentence (a record's note) wraps it
// rather than widening the column.
InlineNotice* wrapped(InlineNotice* notice)
{
    for (QLabel* label : notice->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        label->setWordWrap(true);
    }
    return notice;
}

void runModelTask(AppModel& model, std::function<QCoro::Task<>(AppModel&)> operation)
{
    QPointer<AppModel> weak(&model);
    ModelTask::start([weak, operation = std::move(operation)](std::stop_token) -> QCoro::Task<> {
        if (weak) {
            auto running = operation(*weak);
            co_await running;
        }
    });
}

} // namespace

AppUninstallSheet::AppUninstallSheet(AppModel& model, std::function<void()> dismiss,
                                     QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_tools(model.storageTools())
    , m_dismiss(std::move(dismiss))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("uninstall.sheet"));
    setFixedSize(sheetSize);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    connect(&m_tools, &StorageToolsModel::uninstallFlowChanged, this, [this] { refresh(); });
    connect(&m_tools, &StorageToolsModel::isCancellingUninstallChanged, this,
            [this] { refresh(); });
    connect(&m_tools, &StorageToolsModel::trashDeletionsChanged, this, [this] { refresh(); });
    connect(&m_model, &AppModel::operationsChanged, this, [this] { refresh(); });
    refresh();
}

void AppUninstallSheet::cancel()
{
    const auto& flow = m_tools.uninstallFlow();
    if (!flow || flow->stage.phase == UninstallPhase::done) {
        m_dismiss();
        return;
    }
    if (flow->stage.phase == UninstallPhase::running) {
        m_tools.cancelUninstall();
        return;
    }
    m_tools.cancelUninstall();
    m_dismiss();
}

void AppUninstallSheet::refresh()
{
    const auto& flow = m_tools.uninstallFlow();
    if (!flow) {
        // The page closes the sheet; until then it shows nothing.
        if (m_stage) {
            m_stage->hide();
        }
        m_key.reset();
        return;
    }
    std::optional<AppUninstallResultPresentation> result;
    if (flow->stage.phase == UninstallPhase::done) {
        result = presentation(*flow);
    }
    const Key key{flow->id, flow->stage.phase, flow->method};
    if (m_key != key || (result && result != m_shownResult)) {
        m_key = key;
        if (m_stage) {
            m_layout->removeWidget(m_stage);
            m_stage->hide();
            m_stage->deleteLater();
        }
        m_shownNotices.reset();
        const std::string& name = flow->application.name;
        switch (flow->stage.phase) {
        case UninstallPhase::assessing:
            m_stage = buildWaiting("uninstall.assessing", P::assessingTitle(name),
                                   P::assessingMessage());
            break;
        case UninstallPhase::review:
            m_stage = buildReview(*flow);
            break;
        case UninstallPhase::quitting:
            m_stage = buildWaiting("uninstall.quitting", P::quittingTitle(name),
                                   P::quittingMessage(name));
            break;
        case UninstallPhase::quitTimedOut:
            m_stage = buildQuitTimedOut(*flow);
            break;
        case UninstallPhase::running:
            m_stage = buildRunning(*flow);
            break;
        case UninstallPhase::done:
            m_shownResult = result;
            m_stage = buildDone(*flow, *result);
            break;
        }
        m_layout->addWidget(m_stage);
        m_stage->show();
    }
    if (flow->stage.phase != UninstallPhase::quitTimedOut && m_forceQuit) {
        m_forceQuit->close();
    }
    switch (flow->stage.phase) {
    case UninstallPhase::review:
        updateReview(*flow);
        break;
    case UninstallPhase::running:
        updateRunning(*flow);
        break;
    case UninstallPhase::done:
        if (m_footer) {
            m_footer->setInputs({flow->inTrashBytes, flow->inTrashCount, flow->trashedItems,
                                 flow->trashDeletion});
            m_footer->setVisible(flow->inTrashCount > 0 && !flow->trashedItems.empty());
        }
        break;
    default:
        break;
    }
}

AppUninstallResultPresentation AppUninstallSheet::presentation(const AppUninstallFlow& flow) const
{
    AppUninstallTransaction transaction = *flow.stage.transaction;
    // The history's copy of the record, which a later put back changes.
    for (const OperationRecord& stored : m_model.operations()) {
        if (stored.id == transaction.record.id) {
            transaction.record = stored;
            break;
        }
    }
    return makeUninstallResultPresentation(transaction, m_tools);
}

QWidget* AppUninstallSheet::buildWaiting(const char* name, const std::string& title,
                                         const std::string& message)
{
    QVBoxLayout* layout = nullptr;
    QWidget* stage = stageFrame(name, &layout, this);
    auto* centre = new QVBoxLayout;
    centre->setSpacing(16);
    centre->setContentsMargins(24, 0, 24, 0);
    centre->addStretch(1);
    auto* spinner = new QProgressBar(stage);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    centre->addWidget(spinner, 0, Qt::AlignHCenter);
    QLabel* heading = plainLabel(title, 13, QFont::Bold, stage);
    heading->setObjectName(QStringLiteral("uninstall.waiting.title"));
    heading->setAlignment(Qt::AlignCenter);
    centre->addWidget(heading);
    QLabel* text = secondary(message, 12, stage);
    text->setObjectName(QStringLiteral("uninstall.waiting.message"));
    text->setAlignment(Qt::AlignCenter);
    text->setFixedWidth(460);
    centre->addWidget(text, 0, Qt::AlignHCenter);
    centre->addStretch(1);
    layout->addLayout(centre, 1);
    layout->addWidget(removalDivider(stage));
    QHBoxLayout* bar = bottomBar(layout);
    bar->addStretch(1);
    auto* cancelButton = new QPushButton(buttonText(P::cancelTitle(false)), stage);
    cancelButton->setObjectName(QStringLiteral("uninstall.cancel"));
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    bar->addWidget(cancelButton);
    return stage;
}

QWidget* AppUninstallSheet::buildReview(const AppUninstallFlow& flow)
{
    m_dataChecks.clear();
    m_acknowledge = nullptr;
    QVBoxLayout* layout = nullptr;
    QWidget* stage = stageFrame("uninstall.review", &layout, this);
    StorageToolsModel* tools = &m_tools;

    // Header.
    auto* header = new QVBoxLayout;
    header->setContentsMargins(24, 24, 24, 24);
    header->setSpacing(4);
    QLabel* heading = plainLabel(P::reviewTitle(flow.application.name), 17, QFont::DemiBold, stage);
    heading->setObjectName(QStringLiteral("uninstall.title"));
    heading->setWordWrap(true);
    header->addWidget(heading);
    QLabel* subtitle = secondary(P::reviewSubtitle(flow.method), 13, stage);
    subtitle->setObjectName(QStringLiteral("uninstall.subtitle"));
    header->addWidget(subtitle);
    layout->addLayout(header);
    layout->addWidget(removalDivider(stage));

    // The scrolled body.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    m_notices = new QWidget(content);
    m_notices->setObjectName(QStringLiteral("uninstall.notices"));
    auto* noticeColumn = new QVBoxLayout(m_notices);
    noticeColumn->setContentsMargins(0, 0, 0, 0);
    noticeColumn->setSpacing(16);
    column->addWidget(m_notices);

    auto* items = new GroupedSection(P::itemsSectionTitle(flow.method), std::nullopt, std::nullopt,
                                     std::nullopt, nullptr, content);
    items->setObjectName(QStringLiteral("uninstall.items"));
    auto* appRow = new QWidget(items);
    appRow->setObjectName(QStringLiteral("uninstall.item.application"));
    auto* appLine = new QHBoxLayout(appRow);
    appLine->setContentsMargins(16, 10, 16, 10);
    appLine->setSpacing(12);
    QLabel* check = plainLabel(symbolGlyph("checkmark.circle.fill"), 13, std::nullopt, appRow);
    setTextColor(check, Palette::greenText(currentAppearance()));
    check->setFixedWidth(18);
    appLine->addWidget(check);
    auto* appTexts = new QVBoxLayout;
    appTexts->setSpacing(2);
    appTexts->addWidget(
        plainLabel(localized("Application", "Uninstall sheet: the application row"), 12,
                   QFont::Medium, appRow));
    appTexts->addWidget(new MiddleElidedPath(flow.application.path, 10, appRow));
    appLine->addLayout(appTexts, 1);
    QLabel* appSize = plainLabel(ByteFormat::string(flow.application.applicationBytes), 13,
                                 std::nullopt, appRow);
    appLine->addWidget(appSize);
    items->addRow(appRow, 16);
    for (const ApplicationDataItem& item : flow.application.dataItems) {
        auto* row = new QWidget(items);
        row->setObjectName(QStringLiteral("uninstall.item.data"));
        row->setProperty("path", qt(item.path));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 10, 16, 10);
        line->setSpacing(8);
        auto* box = new QCheckBox(row);
        box->setObjectName(QStringLiteral("uninstall.item.toggle"));
        box->setProperty("path", qt(item.path));
        box->setAccessibleName(qt(title(item.kind) + ", " + item.path));
        line->addWidget(box, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* kindRow = new QHBoxLayout;
        kindRow->setSpacing(5);
        kindRow->addWidget(plainLabel(title(item.kind), 13, std::nullopt, row));
        if (containsPotentialUserData(item.kind)) {
            auto* tag = new Tag(symbolGlyph("exclamationmark.circle") + " " +
                                    P::mayContainYourDataTag(),
                                Palette::amberText(currentAppearance()), row);
            tag->setObjectName(QStringLiteral("uninstall.item.userDataTag"));
            kindRow->addWidget(tag);
        }
        kindRow->addStretch(1);
        texts->addLayout(kindRow);
        texts->addWidget(new MiddleElidedPath(item.path, 10, row));
        line->addLayout(texts, 1);
        const std::string path = item.path;
        connect(box, &QCheckBox::toggled, this, [tools, path](bool on) {
            tools->modifyUninstallFlow([&](AppUninstallFlow& open) {
                if (on) {
                    open.selectedDataItemIDs.insert(path);
                } else {
                    open.selectedDataItemIDs.erase(path);
                }
            });
        });
        m_dataChecks[item.path] = box;
        items->addRow(row, 16);
    }
    column->addWidget(items);

    // More Options: opens by itself for a permanent deletion.
    auto* options = new QWidget;
    auto* optionColumn = new QVBoxLayout(options);
    optionColumn->setContentsMargins(0, 8, 0, 0);
    optionColumn->setSpacing(12);
    m_methodControls = new RemovalMethodControls(
        flow.method, [tools](RemovalMethod method) { tools->setUninstallMethod(method); },
        [tools](std::string typed) {
            tools->modifyUninstallFlow(
                [&](AppUninstallFlow& open) { open.permanentConfirmation = typed; });
        },
        options);
    optionColumn->addWidget(m_methodControls);
    m_reviewed = nullptr;
    if (isPermanent(flow.method)) {
        m_reviewed = new QCheckBox(qt(P::reviewedCheckboxTitle()), options);
        m_reviewed->setObjectName(QStringLiteral("uninstall.reviewed"));
        connect(m_reviewed, &QCheckBox::toggled, this, [tools](bool on) {
            tools->modifyUninstallFlow([on](AppUninstallFlow& open) { open.reviewedPaths = on; });
        });
        optionColumn->addWidget(m_reviewed);
    }
    optionColumn->addWidget(secondary(P::appManagementNote(), 10, options));
    optionColumn->addWidget(secondary(P::supportFoldersNote(), 10, options));
    m_moreOptions = new SmoothDisclosure(
        plainLabel(localized("More Options", "Uninstall sheet: disclosure of the method"), 13),
        options, content);
    m_moreOptions->setObjectName(QStringLiteral("uninstall.moreOptions"));
    const bool permanent = isPermanent(flow.method);
    m_moreOptions->setExpanded(m_showMoreOptions || permanent);
    QPointer<SmoothDisclosure> disclosure(m_moreOptions);
    m_moreOptions->onExpandedChanged = [this, disclosure, permanent](bool open) {
        m_showMoreOptions = open;
        // It stays open while a permanent deletion is chosen.
        if (permanent && !open && disclosure) {
            disclosure->setExpanded(true);
        }
    };
    column->addWidget(m_moreOptions);
    column->addStretch(1);
    layout->addWidget(scrolled(content, stage), 1);
    layout->addWidget(removalDivider(stage));

    // Footer.
    QHBoxLayout* bar = bottomBar(layout);
    m_total = secondary({}, 12, stage);
    m_total->setObjectName(QStringLiteral("uninstall.total"));
    m_total->setWordWrap(false);
    bar->addWidget(m_total);
    bar->addStretch(1);
    auto* cancelButton = new QPushButton(buttonText(P::cancelTitle(false)), stage);
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    bar->addWidget(cancelButton);
    m_confirm = removalConfirmButton({}, "uninstall.confirm", stage);
    connect(m_confirm, &QPushButton::clicked, this, [tools] {
        const auto& open = tools->uninstallFlow();
        if (!open) {
            return;
        }
        if (P::confirmButton(open->isApplicationRunning, open->method).quitsFirst) {
            tools->quitAndUninstall();
        } else {
            tools->confirmUninstall();
        }
    });
    bar->addWidget(m_confirm);
    return stage;
}

void AppUninstallSheet::updateReview(const AppUninstallFlow& flow)
{
    showNotices(flow);
    for (auto& [path, box] : m_dataChecks) {
        if (box && box->isChecked() != flow.selectedDataItemIDs.contains(path)) {
            const QSignalBlocker quiet(box);
            box->setChecked(flow.selectedDataItemIDs.contains(path));
        }
    }
    if (m_acknowledge && m_acknowledge->isChecked() != flow.acknowledgedExternalComponents) {
        const QSignalBlocker quiet(m_acknowledge);
        m_acknowledge->setChecked(flow.acknowledgedExternalComponents);
    }
    if (m_methodControls) {
        m_methodControls->showConfirmation(flow.permanentConfirmation);
    }
    if (m_reviewed && m_reviewed->isChecked() != flow.reviewedPaths) {
        const QSignalBlocker quiet(m_reviewed);
        m_reviewed->setChecked(flow.reviewedPaths);
    }
    if (m_total) {
        m_total->setText(qt(P::selectedTotal(flow.selectedBytes())));
    }
    if (m_confirm) {
        const P::ConfirmButton button = P::confirmButton(flow.isApplicationRunning, flow.method);
        m_confirm->setText(qt(button.title));
        m_confirm->setObjectName(qt(button.identifier));
        m_confirm->setEnabled(flow.canConfirm());
    }
}

void AppUninstallSheet::showNotices(const AppUninstallFlow& flow)
{
    std::vector<P::Notice> notices = P::reviewNotices(flow);
    if (!m_notices || m_shownNotices == notices) {
        return;
    }
    auto* column = static_cast<QVBoxLayout*>(m_notices->layout());
    while (QLayoutItem* entry = column->takeAt(0)) {
        if (QWidget* widget = entry->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete entry;
    }
    m_acknowledge = nullptr;
    StorageToolsModel* tools = &m_tools;
    AppModel* model = &m_model;
    for (const P::Notice& notice : notices) {
        auto* block = new QWidget(m_notices);
        auto* blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->setSpacing(8);
        auto* inline_ = wrapped(new InlineNotice(styleOf(notice.style), notice.title,
                                                 notice.message, std::nullopt, {}, block));
        blockColumn->addWidget(inline_);
        // A block with more than the notice carries the identifier; a lone
        // notice carries it itself.
        const bool isBlock = notice.kind == P::Notice::Kind::helperRequired ||
                             notice.kind == P::Notice::Kind::fullDiskAccess;
        if (!notice.identifier.empty()) {
            (isBlock ? block : static_cast<QWidget*>(inline_))->setObjectName(qt(notice.identifier));
        }
        if (notice.kind == P::Notice::Kind::components && flow.assessment) {
            auto* section = new GroupedSection(P::componentsSectionTitle(), std::nullopt,
                                               std::nullopt, std::nullopt, nullptr, block);
            section->setObjectName(QStringLiteral("uninstall.components"));
            for (const ApplicationExternalComponent& component :
                 flow.assessment->externalComponents) {
                auto* row = new QWidget(section);
                auto* lines = new QVBoxLayout(row);
                lines->setContentsMargins(16, 8, 16, 8);
                lines->setSpacing(2);
                lines->addWidget(plainLabel(title(component.kind), 12, QFont::Medium, row));
                QLabel* detail = monospaced(component.detail, 10, row);
                detail->setToolTip(qt(component.detail));
                lines->addWidget(detail);
                lines->addWidget(secondary(explanation(component.kind), 10, row));
                section->addRow(row, 16);
            }
            blockColumn->addWidget(section);
        }
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        for (const P::NoticeButton& spec : notice.buttons) {
            auto* button = new QPushButton(buttonText(spec.title), block);
            button->setAutoDefault(false);
            if (!spec.identifier.empty()) {
                button->setObjectName(qt(spec.identifier));
            }
            const std::optional<std::string> reveal = notice.revealPath;
            switch (spec.action) {
            case P::NoticeAction::setUpHelper:
                connect(button, &QPushButton::clicked, this, [model, tools] {
                    if (model->services().isDemo) {
                        model->showToast(P::demoHelperToast());
                        return;
                    }
                    QPointer<StorageToolsModel> weakTools(tools);
                    runModelTask(*model, [weakTools](AppModel& live) -> QCoro::Task<> {
                        co_await live.enableAdministratorHelper();
                        if (weakTools) {
                            weakTools->recheckUninstallAccess();
                        }
                    });
                });
                break;
            case P::NoticeAction::recheckAccess:
                connect(button, &QPushButton::clicked, this,
                        [tools] { tools->recheckUninstallAccess(); });
                break;
            case P::NoticeAction::openFullDiskAccess:
                connect(button, &QPushButton::clicked, this,
                        [model] { model->openFullDiskAccessSettings(); });
                break;
            case P::NoticeAction::reveal:
                connect(button, &QPushButton::clicked, this, [tools, reveal] {
                    if (reveal) {
                        tools->revealInFinder(*reveal);
                    }
                });
                break;
            }
            buttons->addWidget(button);
        }
        buttons->addStretch(1);
        if (!notice.buttons.empty()) {
            blockColumn->addLayout(buttons);
        } else {
            delete buttons;
        }
        if (notice.note) {
            blockColumn->addWidget(secondary(*notice.note, 10, block));
        }
        if (notice.kind == P::Notice::Kind::components) {
            m_acknowledge = new QCheckBox(qt(P::acknowledgeComponentsTitle()), block);
            m_acknowledge->setObjectName(QStringLiteral("uninstall.acknowledgeComponents"));
            m_acknowledge->setChecked(flow.acknowledgedExternalComponents);
            connect(m_acknowledge, &QCheckBox::toggled, this, [tools](bool on) {
                tools->modifyUninstallFlow(
                    [on](AppUninstallFlow& open) { open.acknowledgedExternalComponents = on; });
            });
            blockColumn->addWidget(m_acknowledge);
        }
        column->addWidget(block);
    }
    m_notices->setVisible(!notices.empty());
    m_shownNotices = std::move(notices);
}

QWidget* AppUninstallSheet::buildQuitTimedOut(const AppUninstallFlow& flow)
{
    QVBoxLayout* layout = nullptr;
    QWidget* stage = stageFrame("uninstall.quitTimedOut", &layout, this);
    auto* content = new QVBoxLayout;
    content->setContentsMargins(24, 24, 24, 24);
    content->setSpacing(12);
    QLabel* heading = plainLabel(symbolGlyph("exclamationmark.triangle.fill") + "  " +
                                     P::quitTimedOutTitle(flow.application.name),
                                 17, QFont::DemiBold, stage);
    heading->setObjectName(QStringLiteral("uninstall.quitTimedOut.title"));
    setTextColor(heading, Palette::amberText(currentAppearance()));
    content->addWidget(heading);
    QLabel* message = plainLabel(P::quitTimedOutMessage(flow.application.name), 13,
                                 std::nullopt, stage);
    message->setObjectName(QStringLiteral("uninstall.quitTimedOut.message"));
    message->setWordWrap(true);
    content->addWidget(message);
    content->addStretch(1);
    layout->addLayout(content, 1);
    layout->addWidget(removalDivider(stage));
    QHBoxLayout* bar = bottomBar(layout);
    auto* force = new QPushButton(buttonText(localized("Force Quit\u2026", "Uninstall sheet")), stage);
    force->setObjectName(QStringLiteral("uninstall.forceQuit"));
    force->setAutoDefault(false);
    connect(force, &QPushButton::clicked, this, [this] {
        if (const auto& open = m_tools.uninstallFlow()) {
            askForceQuit(*open);
        }
    });
    bar->addWidget(force);
    bar->addStretch(1);
    auto* cancelButton = new QPushButton(buttonText(P::cancelTitle(false)), stage);
    cancelButton->setObjectName(QStringLiteral("uninstall.cancel"));
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    bar->addWidget(cancelButton);
    QPushButton* retry = removalConfirmButton(localized("Try Again", "Uninstall sheet: quit again"),
                                              "uninstall.retryQuit", stage);
    connect(retry, &QPushButton::clicked, this, [this] { m_tools.quitAndUninstall(); });
    bar->addWidget(retry);
    return stage;
}

void AppUninstallSheet::askForceQuit(const AppUninstallFlow& flow)
{
    if (m_forceQuit) {
        return;
    }
    const std::string& name = flow.application.name;
    auto* box = new QMessageBox(QMessageBox::Warning, qt(P::forceQuitConfirmationTitle(name)),
                                qt(P::forceQuitConfirmationTitle(name)), QMessageBox::NoButton,
                                this);
    box->setObjectName(QStringLiteral("uninstall.forceQuitConfirmation"));
    box->setInformativeText(qt(P::forceQuitConfirmationMessage(name, flow.method)));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* force = box->addButton(qt(P::forceQuitActionTitle()), QMessageBox::DestructiveRole);
    force->setObjectName(QStringLiteral("uninstall.forceQuitConfirm"));
    QPushButton* keep = box->addButton(qt(P::cancelTitle(false)), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("uninstall.forceQuitCancel"));
    box->setEscapeButton(keep);
    box->setDefaultButton(keep);
    StorageToolsModel* tools = &m_tools;
    connect(box, &QMessageBox::buttonClicked, this, [tools, force](QAbstractButton* clicked) {
        if (clicked == force) {
            tools->forceQuitAndUninstall();
        }
    });
    m_forceQuit = box;
    box->open();
}

QWidget* AppUninstallSheet::buildRunning(const AppUninstallFlow& flow)
{
    QVBoxLayout* layout = nullptr;
    QWidget* stage = stageFrame("uninstall.running", &layout, this);
    auto* centre = new QVBoxLayout;
    centre->setContentsMargins(24, 0, 24, 0);
    centre->setSpacing(16);
    centre->addStretch(1);
    m_progress = new QProgressBar(stage);
    m_progress->setObjectName(QStringLiteral("uninstall.progressBar"));
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(360);
    m_progress->setMinimumWidth(240);
    centre->addWidget(m_progress, 0, Qt::AlignHCenter);
    m_progressLine = plainLabel({}, 13, QFont::Bold, stage);
    m_progressLine->setObjectName(QStringLiteral("uninstall.progress"));
    m_progressLine->setAlignment(Qt::AlignCenter);
    centre->addWidget(m_progressLine);
    QLabel* explanation = secondary(P::runningExplanation(flow.method), 12, stage);
    explanation->setObjectName(QStringLiteral("uninstall.running.explanation"));
    explanation->setAlignment(Qt::AlignCenter);
    explanation->setFixedWidth(460);
    centre->addWidget(explanation, 0, Qt::AlignHCenter);
    centre->addStretch(1);
    layout->addLayout(centre, 1);
    layout->addWidget(removalDivider(stage));
    QHBoxLayout* bar = bottomBar(layout);
    bar->addStretch(1);
    m_runCancel = new QPushButton(stage);
    m_runCancel->setObjectName(QStringLiteral("uninstall.cancel"));
    m_runCancel->setAutoDefault(false);
    connect(m_runCancel, &QPushButton::clicked, this, [this] { cancel(); });
    bar->addWidget(m_runCancel);
    m_cannotCancel = secondary(P::cannotCancelText(), 10, stage);
    m_cannotCancel->setObjectName(QStringLiteral("uninstall.cannotCancel"));
    m_cannotCancel->setWordWrap(false);
    bar->addWidget(m_cannotCancel);
    return stage;
}

void AppUninstallSheet::updateRunning(const AppUninstallFlow& flow)
{
    const auto& progress = flow.stage.progress;
    if (m_progress) {
        const bool counted = progress && (progress->stage == AppUninstallProgress::Stage::moving ||
                                          progress->stage == AppUninstallProgress::Stage::deleting);
        if (counted) {
            const auto total = static_cast<int>(std::clamp<std::int64_t>(progress->total, 1, 1 << 30));
            m_progress->setRange(0, total);
            m_progress->setValue(
                static_cast<int>(std::clamp<std::int64_t>(progress->completed, 0, total)));
        } else {
            m_progress->setRange(0, 0);
        }
    }
    if (m_progressLine) {
        m_progressLine->setText(qt(uninstallProgressText(progress)));
    }
    const bool cancellable = flow.isCancellable();
    const bool cancelling = m_tools.isCancellingUninstall();
    if (m_runCancel) {
        m_runCancel->setVisible(cancellable);
        m_runCancel->setText(qt(P::cancelTitle(cancelling)));
        m_runCancel->setEnabled(!cancelling);
    }
    if (m_cannotCancel) {
        m_cannotCancel->setVisible(!cancellable);
    }
}

QWidget* AppUninstallSheet::buildDone(const AppUninstallFlow& flow,
                                      const AppUninstallResultPresentation& shown)
{
    using Tone = AppUninstallResultPresentation::Tone;
    QVBoxLayout* layout = nullptr;
    QWidget* stage = stageFrame("uninstall.result", &layout, this);
    const bool success = shown.tone == Tone::success;

    // Header.
    auto* header = new QVBoxLayout;
    header->setContentsMargins(24, 24, 24, 24);
    header->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    if (success) {
        auto* check = new FinishCheck("checkmark.circle.fill", 22, stage);
        check->setObjectName(QStringLiteral("uninstall.result.check"));
        setTextColor(check, Palette::greenText(currentAppearance()));
        titleRow->addWidget(check);
    } else {
        QLabel* warning = plainLabel(symbolGlyph("exclamationmark.triangle.fill"), 22,
                                     std::nullopt, stage);
        warning->setObjectName(QStringLiteral("uninstall.result.attention"));
        setTextColor(warning, Palette::amberText(currentAppearance()));
        titleRow->addWidget(warning);
    }
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel* headline = plainLabel(shown.headline, 17, QFont::DemiBold, stage);
    headline->setObjectName(QStringLiteral("uninstall.headline"));
    headline->setWordWrap(true);
    titles->addWidget(headline);
    if (!shown.headlineNamesTheApp) {
        QLabel* name = secondary(shown.applicationName, 12, stage);
        name->setObjectName(QStringLiteral("uninstall.applicationName"));
        titles->addWidget(name);
    }
    titleRow->addLayout(titles, 1);
    header->addLayout(titleRow);
    QLabel* summary = plainLabel(shown.summary, 12, std::nullopt, stage);
    summary->setObjectName(QStringLiteral("uninstall.summary"));
    summary->setWordWrap(true);
    header->addWidget(summary);
    if (shown.cause) {
        QLabel* cause = plainLabel(*shown.cause, 12, std::nullopt, stage);
        cause->setObjectName(QStringLiteral("uninstall.cause"));
        cause->setWordWrap(true);
        header->addWidget(cause);
    }
    AppModel* model = &m_model;
    if (shown.offersFullDiskAccessSettings) {
        auto* settings = new QPushButton(
            qt(localized("Open Full Disk Access Settings\u2026", "Uninstall sheet")), stage);
        settings->setObjectName(QStringLiteral("uninstall.result.fullDiskAccess"));
        settings->setAutoDefault(false);
        connect(settings, &QPushButton::clicked, this,
                [model] { model->openFullDiskAccessSettings(); });
        header->addWidget(settings, 0, Qt::AlignLeft);
    }
    if (!(success && shown.applicationBundleMoved)) {
        QLabel* status = plainLabel(shown.applicationStatus, 12, QFont::Medium, stage);
        status->setObjectName(QStringLiteral("uninstall.applicationStatus"));
        setTextColor(status, shown.applicationBundleMoved
                                 ? Palette::greenText(currentAppearance())
                                 : Palette::amberText(currentAppearance()));
        header->addWidget(status);
    }
    m_footer = nullptr;
    if (!isPermanent(flow.method)) {
        auto footerSlot = std::make_shared<QPointer<TrashOutcomeFooter>>();
        m_footer = new TrashOutcomeFooter(
            "uninstall", TrashOutcomeFooter::Wording::amount, [model] { model->openTrash(); },
            [model, footerSlot] {
                if (!*footerSlot) {
                    return;
                }
                // Exactly the items the footer shows, as they were then.
                runModelTask(*model, [items = (*footerSlot)->inputs().items](
                                         AppModel& live) -> QCoro::Task<> {
                    co_await live.deleteFromTrash(items);
                });
            },
            stage);
        *footerSlot = m_footer;
        header->addSpacing(8);
        header->addWidget(m_footer);
    }
    layout->addLayout(header);
    layout->addWidget(removalDivider(stage));

    // Details.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    if (shown.persistenceWarning) {
        auto* warning = new InlineNotice(InlineNotice::Style::failure, P::notSavedTitle(),
                                         *shown.persistenceWarning, std::nullopt, {}, content);
        warning->setObjectName(QStringLiteral("uninstall.persistenceWarning"));
        column->addWidget(warning);
    }
    for (const std::string& note : shown.notes) {
        auto* notice = wrapped(new InlineNotice(InlineNotice::Style::attention, note,
                                                std::nullopt, std::nullopt, {}, content));
        notice->setObjectName(QStringLiteral("uninstall.note"));
        notice->setAccessibleName(qt(note));
        column->addWidget(notice);
    }
    auto* rows = new QWidget;
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 8, 0, 0);
    rowColumn->setSpacing(12);
    StorageToolsModel* tools = &m_tools;
    for (const AppUninstallResultPresentation::Row& row : shown.rows) {
        auto* card = new Card(16, rows);
        card->setObjectName(QStringLiteral("uninstall.row"));
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto* nameRow = new QHBoxLayout;
        nameRow->setSpacing(6);
        nameRow->addWidget(plainLabel(row.name, 12, QFont::DemiBold, card));
        auto* tag = new Tag(symbolGlyph(row.isProblem ? "exclamationmark.circle" : "checkmark.circle") +
                                " " + row.stateTitle,
                            row.isProblem ? Palette::amberText(currentAppearance())
                                          : Palette::secondaryText(currentAppearance()),
                            card);
        tag->setObjectName(QStringLiteral("uninstall.row.state"));
        nameRow->addWidget(tag);
        nameRow->addStretch(1);
        texts->addLayout(nameRow);
        QLabel* path = monospaced(row.originalPath, 10, card);
        path->setObjectName(row.isProblem ? QStringLiteral("uninstall.failedPath")
                                          : QStringLiteral("uninstall.itemPath"));
        texts->addWidget(path);
        if (row.trashPath) {
            texts->addWidget(monospaced(P::inTrashLine(*row.trashPath), 10, card));
        }
        if (row.reason) {
            QLabel* reason = plainLabel(*row.reason, 12, std::nullopt, card);
            reason->setObjectName(QStringLiteral("uninstall.failedReason"));
            reason->setWordWrap(true);
            texts->addWidget(reason);
        }
        if (row.diagnostic) {
            texts->addWidget(monospaced(*row.diagnostic, 10, card));
        }
        if (row.recovery) {
            QLabel* recovery = plainLabel(*row.recovery, 10, std::nullopt, card);
            recovery->setWordWrap(true);
            setTextColor(recovery, Palette::amberText(currentAppearance()));
            texts->addWidget(recovery);
        }
        line->addLayout(texts, 1);
        line->addSpacing(12);
        if (row.revealURL) {
            auto* reveal = new QPushButton(buttonText(localized("Reveal in Finder", "Uninstall sheet")), card);
            reveal->setObjectName(QStringLiteral("uninstall.reveal"));
            reveal->setAutoDefault(false);
            const std::string place = *row.revealURL;
            connect(reveal, &QPushButton::clicked, this,
                    [tools, place] { tools->revealInFinder(place); });
            line->addWidget(reveal, 0, Qt::AlignTop);
        }
        card->content()->addLayout(line);
        rowColumn->addWidget(card);
    }
    QLabel* detailsLabel = plainLabel(P::technicalDetailsTitle(), 13, QFont::Bold);
    auto* details = new SmoothDisclosure(detailsLabel, rows, content);
    details->setObjectName(QStringLiteral("uninstall.technicalDetails"));
    details->setAccessibleName(qt(P::technicalDetailsSpoken()));
    // Set once, when the result first shows: a result that needs attention
    // opens with its details.
    if (!m_detailsSet) {
        m_detailsSet = true;
        m_detailsExpanded = !shown.showsDetailsCollapsed;
    }
    details->setExpanded(m_detailsExpanded);
    details->onExpandedChanged = [this](bool open) { m_detailsExpanded = open; };
    column->addWidget(details);
    column->addStretch(1);
    layout->addWidget(scrolled(content, stage), 1);
    layout->addWidget(removalDivider(stage));

    QHBoxLayout* bar = bottomBar(layout);
    if (shown.footnote) {
        QLabel* footnote = secondary(*shown.footnote, 10, stage);
        footnote->setObjectName(QStringLiteral("uninstall.footnote"));
        bar->addWidget(footnote, 1);
    } else {
        bar->addStretch(1);
    }
    auto* activity = new QPushButton(
        qt(localized("Show in Cleanup History", "Uninstall sheet: opens Cleanup History")), stage);
    activity->setObjectName(QStringLiteral("uninstall.showActivity"));
    activity->setAutoDefault(false);
    connect(activity, &QPushButton::clicked, this, [this, model] {
        m_dismiss();
        model->showActivity(ActivityTab::cleanups);
    });
    bar->addWidget(activity);
    QPushButton* done = removalConfirmButton(localized("Done", "Uninstall sheet: closes the result"),
                                             "uninstall.done", stage);
    connect(done, &QPushButton::clicked, this, [this] { m_dismiss(); });
    bar->addWidget(done);
    return stage;
}

void registerUninstallSheet()
{
    registerSheet(SheetKind::appUninstall, [](AppModel& model, std::function<void()> dismiss) {
        return new AppUninstallSheet(model, std::move(dismiss));
    });
}

} // namespace korvane::app
