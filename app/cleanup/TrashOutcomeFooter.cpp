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

namespace {

void clearFooterLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater(), widget->hide();
        else if (QLayout* inner = item->layout())
            clearFooterLayout(inner);
        delete item;
    }
}

} // namespace

TrashOutcomeFooter::TrashOutcomeFooter(std::string idPrefix, Wording wording,
                                       std::function<void()> openTrash,
                                       std::function<void()> deleteNow, QWidget* parent)
    : QWidget(parent)
    , m_prefix(std::move(idPrefix))
    , m_wording(wording)
    , m_openTrash(std::move(openTrash))
    , m_deleteNow(std::move(deleteNow))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(qt(m_prefix + ".trashOutcome"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
    rebuild();
}

TrashOutcomeFooter::~TrashOutcomeFooter()
{
    if (m_confirmation)
        delete m_confirmation;
}

void TrashOutcomeFooter::setInputs(Inputs inputs)
{
    if (m_built && inputs == m_inputs)
        return;
    const bool phaseChanged = inputs.state.phase != m_inputs.state.phase;
    m_inputs = std::move(inputs);
    // The confirmation belongs to the offer; once the deletion runs it goes.
    if (phaseChanged && m_confirmation &&
        m_inputs.state.phase != TrashDeletionState::Phase::offered)
        m_confirmation->close();
    rebuild();
}

void TrashOutcomeFooter::rebuild()
{
    m_built = true;
    clearFooterLayout(m_layout);
    using Phase = TrashDeletionState::Phase;
    const auto& state = m_inputs.state;
    setVisible(state.phase != Phase::notOffered);
    switch (state.phase) {
    case Phase::notOffered:
        return;
    case Phase::offered: {
        if (m_wording == Wording::amount) {
            auto* message = new CountUpBytesText(
                [](const std::string& size) { return TrashOutcomeFooterText::amountMessage(size); },
                this);
            message->setWordWrap(true);
            message->setBytes(m_inputs.inTrashBytes);
            m_layout->addWidget(message);
        } else {
            auto* lines = new QVBoxLayout;
            lines->setSpacing(2);
            for (const auto& text : {TrashOutcomeFooterText::consequencesFirstLine(),
                                     TrashOutcomeFooterText::consequencesSecondLine()}) {
                QLabel* line = plainLabel(text, 13, std::nullopt, this);
                line->setWordWrap(true);
                setTextColor(line, Palette::secondaryText(currentAppearance()));
                lines->addWidget(line);
            }
            m_layout->addLayout(lines);
        }
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        if (m_wording == Wording::consequences)
            buttons->setContentsMargins(0, 4, 0, 0);
        auto* open =
            new QPushButton(buttonText(TrashOutcomeFooterText::openTrashTitle()), this);
        open->setObjectName(qt(m_prefix + ".openTrash"));
        connect(open, &QPushButton::clicked, this, [this] {
            if (m_openTrash)
                m_openTrash();
        });
        buttons->addWidget(open);
        if (!m_inputs.items.empty()) {
            auto* remove = new QPushButton(
                buttonText(TrashOutcomeFooterText::deleteButtonTitle(
                    static_cast<std::int64_t>(m_inputs.items.size()), m_inputs.inTrashCount)),
                this);
            remove->setObjectName(qt(m_prefix + ".deleteFromTrash"));
            connect(remove, &QPushButton::clicked, this, [this] { confirmDeletion(); });
            buttons->addWidget(remove);
        }
        buttons->addStretch();
        m_layout->addLayout(buttons);
        return;
    }
    case Phase::running: {
        QLabel* running = plainLabel(withSymbol("trash", TrashOutcomeFooterText::runningText()), 13,
                                     std::nullopt, this);
        running->setObjectName(qt(m_prefix + ".deletingFromTrash"));
        m_layout->addWidget(running);
        return;
    }
    case Phase::done: {
        const auto problemCount = static_cast<std::int64_t>(state.problems.size());
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        const std::string symbol =
            TrashOutcomeFooterText::doneSymbol(state.deletedBytes, problemCount);
        if (problemCount == 0) {
            row->addWidget(new FinishCheck(symbol, 13, this), 0, Qt::AlignTop);
        } else {
            QLabel* icon = plainLabel(symbolGlyph(symbol), 13, std::nullopt, this);
            row->addWidget(icon, 0, Qt::AlignTop);
        }
        auto* text = new CountUpBytesText(
            [deleted = state.deletedBytes, problemCount](const std::string& size) {
                return TrashOutcomeFooterText::doneText(size, deleted, problemCount);
            },
            this);
        text->setObjectName(qt(m_prefix + ".deletedFromTrash"));
        text->setWordWrap(true);
        text->setBytes(state.deletedBytes);
        row->addWidget(text, 1);
        m_layout->addLayout(row);
        for (const auto& problem : state.problems) {
            // The problem as the deletion told it, not looked up for translation.
            QLabel* line = plainLabel(problem, 12, std::nullopt, this);
            line->setWordWrap(true);
            setTextColor(line, Palette::secondaryText(currentAppearance()));
            m_layout->addWidget(line);
        }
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
