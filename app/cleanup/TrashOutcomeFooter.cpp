#include "cleanup/TrashOutcomeFooter.h"

#include "cleanup/TrashOutcomeFooterText.h"
#include "components/Components.h"
#include "components/FinishCheck.h"
#include "components/QtText.h"
#include "components/TextScale.h"
#include "components/Theme.h"
#include "support/CheckedNumber.h"
#include "window/SymbolTitle.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::app {

TrashOutcomeFooter::TrashOutcomeFooter(std::string idPrefix, Wording wording,
                                       std::function<void()> openTrash,
                                       std::function<void()> deleteNow, QWidget* parent)
    : QWidget(parent)
    , m_prefix(std::move(idPrefix))
    , m_wording(wording)
    , m_openTrash(std::move(openTrash))
    , m_deleteNow(std::move(deleteNow))
{
    setObjectName(qt(m_prefix + ".trashOutcome"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QColor secondary = Palette::secondaryText(currentAppearance());

    // Offered: the message and the buttons.
    m_offered = new QWidget(this);
    auto* offered = new QVBoxLayout(m_offered);
    offered->setContentsMargins(0, 0, 0, 0);
    offered->setSpacing(8);
    if (m_wording == Wording::amount) {
        auto shown = m_shown;
        auto* message = new CountUpBytesText(
            [shown](const std::string& size) {
                return TrashOutcomeFooterText::amountMessage(
                    TrashOutcomeFooterText::deletedSizeText(size, shown->estimated),
                    shown->sharesSpace);
            },
            m_offered);
        message->setObjectName(qt(m_prefix + ".inTrashAmount"));
        message->setWordWrap(true);
        m_amount = message;
        offered->addWidget(message);
    } else {
        auto* lines = new QVBoxLayout;
        lines->setSpacing(2);
        for (const auto& text : {TrashOutcomeFooterText::consequencesFirstLine(),
                                 TrashOutcomeFooterText::consequencesSecondLine()}) {
            QLabel* line = plainLabel(text, 13, std::nullopt, m_offered);
            line->setWordWrap(true);
            setTextColor(line, secondary);
            lines->addWidget(line);
        }
        offered->addLayout(lines);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    if (m_wording == Wording::consequences)
        buttons->setContentsMargins(0, 4, 0, 0);
    auto* open = new QPushButton(buttonText(TrashOutcomeFooterText::openTrashTitle()), m_offered);
    open->setObjectName(qt(m_prefix + ".openTrash"));
    connect(open, &QPushButton::clicked, this, [this] {
        if (m_openTrash)
            m_openTrash();
    });
    buttons->addWidget(open);
    m_delete = new QPushButton(m_offered);
    m_delete->setObjectName(qt(m_prefix + ".deleteFromTrash"));
    connect(m_delete, &QPushButton::clicked, this, [this] { confirmDeletion(); });
    buttons->addWidget(m_delete);
    buttons->addStretch();
    offered->addLayout(buttons);
    layout->addWidget(m_offered);

    // Running.
    m_running = plainLabel(withSymbol("trash", TrashOutcomeFooterText::runningText()), 13,
                           std::nullopt, this);
    m_running->setObjectName(qt(m_prefix + ".deletingFromTrash"));
    layout->addWidget(m_running);

    // Done: the line with its symbol, then the items not deleted.
    m_done = new QWidget(this);
    auto* done = new QVBoxLayout(m_done);
    done->setContentsMargins(0, 0, 0, 0);
    done->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    m_doneCheck = new FinishCheck("checkmark.circle", 13, m_done);
    row->addWidget(m_doneCheck, 0, Qt::AlignTop);
    m_doneSymbol = plainLabel({}, 13, std::nullopt, m_done);
    row->addWidget(m_doneSymbol, 0, Qt::AlignTop);
    auto shown = m_shown;
    auto* text = new CountUpBytesText(
        [shown](const std::string& size) {
            return TrashOutcomeFooterText::doneText(
                TrashOutcomeFooterText::deletedSizeText(size, shown->estimated),
                shown->deletedBytes, shown->stillInTrash, shown->gone);
        },
        m_done);
    text->setObjectName(qt(m_prefix + ".deletedFromTrash"));
    text->setWordWrap(true);
    m_doneText = text;
    row->addWidget(text, 1);
    done->addLayout(row);
    // The problems as the deletion told them, not looked up for translation.
    m_notes = plainLabel({}, 12, std::nullopt, m_done);
    m_notes->setObjectName(qt(m_prefix + ".deletionNotes"));
    m_notes->setWordWrap(true);
    setTextColor(m_notes, secondary);
    done->addWidget(m_notes);
    layout->addWidget(m_done);
    update();
}

TrashOutcomeFooter::~TrashOutcomeFooter()
{
    if (m_confirmation)
        delete m_confirmation;
}

void TrashOutcomeFooter::setInputs(Inputs inputs)
{
    if (inputs == m_inputs)
        return;
    const bool phaseChanged = inputs.state.phase != m_inputs.state.phase;
    m_inputs = std::move(inputs);
    // The confirmation belongs to the offer; once the deletion runs it goes.
    if (phaseChanged && m_confirmation &&
        m_inputs.state.phase != TrashDeletionState::Phase::offered)
        m_confirmation->close();
    update();
}

void TrashOutcomeFooter::update()
{
    using Phase = TrashDeletionState::Phase;
    const auto& state = m_inputs.state;
    setVisible(state.phase != Phase::notOffered);
    m_offered->setVisible(state.phase == Phase::offered);
    m_running->setVisible(state.phase == Phase::running);
    m_done->setVisible(state.phase == Phase::done);
    switch (state.phase) {
    case Phase::notOffered:
    case Phase::running:
        return;
    case Phase::offered:
        m_shown->estimated = m_inputs.inTrashBytesEstimated;
        m_shown->sharesSpace = m_inputs.sharesSpace;
        if (m_amount)
            m_amount->setBytes(m_inputs.inTrashBytes);
        m_delete->setVisible(!m_inputs.items.empty());
        m_delete->setText(buttonText(TrashOutcomeFooterText::deleteButtonTitle(
            static_cast<std::int64_t>(m_inputs.items.size()), m_inputs.inTrashCount)));
        return;
    case Phase::done: {
        const auto still = static_cast<std::int64_t>(state.problems.size());
        const auto gone = static_cast<std::int64_t>(state.gone.size());
        *m_shown = Shown{state.deletedBytesEstimated, state.deletedBytes, still, gone};
        const bool clean = still == 0 && gone == 0;
        m_doneCheck->setVisible(clean);
        m_doneSymbol->setVisible(!clean);
        m_doneSymbol->setText(
            qt(symbolGlyph(TrashOutcomeFooterText::doneSymbol(state.deletedBytes, still + gone))));
        m_doneText->setBytes(state.deletedBytes);
        std::string notes;
        for (const auto& line : state.problems)
            notes += (notes.empty() ? "" : "\n") + line;
        for (const auto& line : state.gone)
            notes += (notes.empty() ? "" : "\n") + line;
        m_notes->setText(qt(notes));
        m_notes->setVisible(!notes.empty());
        return;
    }
    }
}

void TrashOutcomeFooter::confirmDeletion()
{
    if (m_confirmation)
        return;
    std::int64_t bytes = 0;
    for (const auto& item : m_inputs.items)
        bytes = saturatingAdd(bytes, item.allocatedBytes);
    auto* box = new QMessageBox(QMessageBox::Warning, {},
                                qt(TrashOutcomeFooterText::confirmationTitle(
                                    static_cast<std::int64_t>(m_inputs.items.size()), bytes)),
                                QMessageBox::NoButton, window());
    box->setObjectName(qt(m_prefix + ".confirmDeletion"));
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(qt(TrashOutcomeFooterText::confirmationMessage()));
    QPushButton* confirm = box->addButton(buttonText(TrashOutcomeFooterText::confirmTitle()),
                                          QMessageBox::DestructiveRole);
    confirm->setObjectName(qt(m_prefix + ".confirmDeletion.delete"));
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    cancel->setObjectName(qt(m_prefix + ".confirmDeletion.cancel"));
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, confirm](QAbstractButton* button) {
        if (button == confirm && m_deleteNow)
            m_deleteNow();
    });
    m_confirmation = box;
    box->open();
}

} // namespace korvane::app
