#include "tools/RemovalSheetFrame.h"

#include "cleanup/TrashOutcomeFooter.h"
#include "components/ProminentButton.h"
#include "components/Components.h"
#include "components/QtText.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "support/Localized.h"
#include "tools/RemovalSheetParts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace korvane::app {

// Where a removal flow of each kind lives in the storage tools model.
template <class Flow> struct RemovalFlowAccess;

template <> struct RemovalFlowAccess<LargestFileRemovalFlow> {
    static const std::optional<LargestFileRemovalFlow>& flow(const StorageToolsModel& tools)
    {
        return tools.largestFileRemovalFlow();
    }
    static constexpr auto changed = &StorageToolsModel::largestFileRemovalFlowChanged;
    static constexpr auto setMethod = &StorageToolsModel::setLargestFileRemovalMethod;
    static constexpr auto modify = &StorageToolsModel::modifyLargestFileRemovalFlow;
    static constexpr auto confirm = &StorageToolsModel::confirmLargestFileRemoval;
};

template <> struct RemovalFlowAccess<DuplicateRemovalFlow> {
    static const std::optional<DuplicateRemovalFlow>& flow(const StorageToolsModel& tools)
    {
        return tools.duplicateRemovalFlow();
    }
    static constexpr auto changed = &StorageToolsModel::duplicateRemovalFlowChanged;
    static constexpr auto setMethod = &StorageToolsModel::setDuplicateRemovalMethod;
    static constexpr auto modify = &StorageToolsModel::modifyDuplicateRemovalFlow;
    static constexpr auto confirm = &StorageToolsModel::confirmDuplicateRemoval;
};

template <class Flow>
RemovalSheetFrame<Flow>::RemovalSheetFrame(AppModel& model, std::function<void()> dismiss,
                                           std::string prefix, QSize size, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_tools(model.storageTools())
    , m_dismiss(std::move(dismiss))
    , m_prefix(std::move(prefix))
    , m_size(size)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(partName("sheet"));
    setFixedSize(size);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    connect(&m_tools, RemovalFlowAccess<Flow>::changed, this, [this] { refresh(); });
}

template <class Flow> RemovalSheetFrame<Flow>::~RemovalSheetFrame()
{
    // A flow that changes while the widgets are taken apart must not reach
    // refresh(): the sheet's stage builders are gone by then.
    disconnect(&m_tools, nullptr, this, nullptr);
}

template <class Flow> void RemovalSheetFrame<Flow>::cancelSheet()
{
    const std::optional<Flow>& flow = RemovalFlowAccess<Flow>::flow(m_tools);
    if (flow && flow->stage.phase == Phase::running) {
        return;
    }
    m_dismiss();
}

template <class Flow> QString RemovalSheetFrame<Flow>::partName(const char* part) const
{
    return qt(m_prefix + "." + part);
}

template <class Flow> void RemovalSheetFrame<Flow>::refresh()
{
    const std::optional<Flow>& flow = RemovalFlowAccess<Flow>::flow(m_tools);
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
        case Phase::review:
            m_stage = buildReview(*flow);
            break;
        case Phase::running:
            m_stage = buildRunning(*flow);
            break;
        case Phase::done:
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

template <class Flow>
QWidget* RemovalSheetFrame<Flow>::makeStage(const char* name, int spacing, const QMargins& margins,
                                            QVBoxLayout** layout)
{
    const std::string stageName = m_prefix + "." + name;
    return removalStage(stageName.c_str(), m_size, spacing, margins, layout, this);
}

template <class Flow>
RemovalMethodControls* RemovalSheetFrame<Flow>::makeMethodControls(const Flow& flow,
                                                                   QWidget* parent)
{
    StorageToolsModel* tools = &m_tools;
    m_controls = new RemovalMethodControls(
        flow.method,
        [tools](RemovalMethod method) { (tools->*RemovalFlowAccess<Flow>::setMethod)(method); },
        [tools](std::string typed) {
            (tools->*RemovalFlowAccess<Flow>::modify)(
                [&](Flow& open) { open.permanentConfirmation = typed; });
        },
        parent);
    return m_controls;
}

template <class Flow>
QCheckBox* RemovalSheetFrame<Flow>::makeReviewedBox(const std::string& text, const Flow& flow,
                                                    QWidget* parent)
{
    m_reviewed = new QCheckBox(qt(text), parent);
    m_reviewed->setObjectName(partName("reviewed"));
    m_reviewed->setChecked(flow.reviewedPaths);
    StorageToolsModel* tools = &m_tools;
    connect(m_reviewed, &QCheckBox::toggled, this, [tools](bool on) {
        (tools->*RemovalFlowAccess<Flow>::modify)([on](Flow& open) { open.reviewedPaths = on; });
    });
    return m_reviewed;
}

template <class Flow>
QHBoxLayout* RemovalSheetFrame<Flow>::makeReviewButtons(const std::string& confirmTitle,
                                                        QWidget* stage)
{
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 16, 16, 16);
    auto* cancel = new QPushButton(buttonText(localized("Cancel", "Closes the removal review")), stage);
    cancel->setObjectName(partName("cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { m_dismiss(); });
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    const std::string confirmName = m_prefix + ".confirm";
    m_confirm = removalConfirmButton(confirmTitle, confirmName.c_str(), stage);
    StorageToolsModel* tools = &m_tools;
    connect(m_confirm, &QPushButton::clicked, this,
            [tools] { (tools->*RemovalFlowAccess<Flow>::confirm)(); });
    buttons->addWidget(m_confirm);
    return buttons;
}

template <class Flow>
QWidget* RemovalSheetFrame<Flow>::makeRunningStage(const QMargins& margins,
                                                   const std::string& title, const char* titleName,
                                                   const std::string& text)
{
    QVBoxLayout* layout = nullptr;
    QWidget* stage = makeStage("running", 16, margins, &layout);
    layout->addStretch(1);
    auto* spinner = new QProgressBar(stage);
    spinner->setRange(0, 0); // indeterminate
    spinner->setTextVisible(false);
    spinner->setFixedWidth(240);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    QLabel* heading = plainLabel(title, 13, QFont::Bold, stage);
    if (titleName) {
        heading->setObjectName(QString::fromLatin1(titleName));
    }
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    QLabel* line = removalSecondaryLabel(text, 12, stage);
    line->setAlignment(Qt::AlignCenter);
    layout->addWidget(line);
    layout->addStretch(1);
    return stage;
}

template <class Flow> TrashOutcomeFooter* RemovalSheetFrame<Flow>::makeTrashFooter(QWidget* parent)
{
    AppModel* model = &m_model;
    auto footerSlot = std::make_shared<QPointer<TrashOutcomeFooter>>();
    m_footer = new TrashOutcomeFooter(
        m_prefix, TrashOutcomeFooter::Wording::amount, [model] { model->openTrash(); },
        [model, footerSlot] {
            if (!*footerSlot) {
                return;
            }
            // Exactly the items the footer shows, as they were then.
            QPointer<AppModel> weak(model);
            ModelTask::start(
                [weak, items = (*footerSlot)->inputs().items](std::stop_token) -> QCoro::Task<> {
                    if (weak) {
                        co_await weak->deleteFromTrash(items);
                    }
                });
        },
        parent);
    *footerSlot = m_footer;
    return m_footer;
}

template <class Flow>
InlineNotice* RemovalSheetFrame<Flow>::makePersistenceNotice(const std::string& message,
                                                             QWidget* parent)
{
    auto* notice = new InlineNotice(
        InlineNotice::Style::failure,
        localized("Not saved to Cleanup History", "Removal result: the record failed to save"), message,
        std::nullopt, {}, parent);
    notice->setObjectName(partName("persistenceWarning"));
    return notice;
}

template <class Flow> QPushButton* RemovalSheetFrame<Flow>::makeDoneButton(QWidget* parent)
{
    auto* done = new QPushButton(buttonText(localized("Done", "Closes the finished removal")), parent);
    done->setObjectName(partName("done"));
    done->setDefault(true);
    applyProminentButtonStyle(*done);
    connect(done, &QPushButton::clicked, this, [this] { m_dismiss(); });
    return done;
}

template class RemovalSheetFrame<LargestFileRemovalFlow>;
template class RemovalSheetFrame<DuplicateRemovalFlow>;

} // namespace korvane::app
