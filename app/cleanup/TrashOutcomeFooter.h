#pragma once

// The footer after items moved to the Trash: the space is not free until the
// Trash is emptied. It opens the Trash and offers, after a confirmation, to
// delete exactly the items just moved, then shows that deletion's progress
// and result. What it shows comes from its inputs (the owner keeps the
// deletion's state); what it does goes through the owner's two actions. Its
// controls are named by the owner's prefix: "<prefix>.openTrash",
// "<prefix>.deleteFromTrash", "<prefix>.deletedFromTrash".

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#ifndef Q_MOC_RUN
#include "model/CleanupFlow.h"
#endif

class QLabel;
class QMessageBox;
class QPushButton;

namespace korvane::app {

class CountUpBytesText;

class TrashOutcomeFooter : public QWidget {
    Q_OBJECT

public:
    // Whether the offer tells the size in the Trash or what leaving the items
    // there means.
    enum class Wording { amount, consequences };

    struct Inputs {
        std::int64_t inTrashBytes = 0;
        std::int64_t inTrashCount = 0;
        std::vector<TrashedItem> items; // what "Delete from Trash" deletes
        TrashDeletionState state;
        bool inTrashBytesEstimated = false; // a size in the Trash is only the scan's
        // Some of it shares its space with copies: emptying the Trash gives
        // back less than its size.
        bool sharesSpace = false;
        bool operator==(const Inputs&) const = default;
    };

    // Builds every part once; a change of the inputs updates the texts and
    // shows the parts of the state, making no widget.
    TrashOutcomeFooter(std::string idPrefix, Wording wording, std::function<void()> openTrash,
                       std::function<void()> deleteNow, QWidget* parent = nullptr);
    ~TrashOutcomeFooter() override;

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return m_inputs; }
    // The confirmation of the deletion while it is showing, else null.
    QMessageBox* confirmation() const { return m_confirmation; }

private:
    void update();
    void confirmDeletion();

    std::string m_prefix;
    Wording m_wording;
    std::function<void()> m_openTrash;
    std::function<void()> m_deleteNow;
    Inputs m_inputs;
    QPointer<QMessageBox> m_confirmation;
    // What the size sentences format with, read when they redraw.
    struct Shown {
        bool estimated = false;
        std::int64_t deletedBytes = 0;
        std::int64_t stillInTrash = 0;
        std::int64_t gone = 0;
        bool sharesSpace = false; // the offered amount shares its space with copies
    };
    std::shared_ptr<Shown> m_shown = std::make_shared<Shown>();

    QWidget* m_offered;
    CountUpBytesText* m_amount = nullptr; // the amount wording's line
    QPushButton* m_delete;
    QLabel* m_running;
    QWidget* m_done;
    QWidget* m_doneCheck; // drawn in once, when nothing is left to tell
    QLabel* m_doneSymbol;
    CountUpBytesText* m_doneText;
    QLabel* m_notes; // one line per item not deleted, verbatim
};

} // namespace korvane::app
