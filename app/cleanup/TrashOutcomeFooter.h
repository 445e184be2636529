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

#ifndef Q_MOC_RUN
#include "model/CleanupFlow.h"
#endif

class QMessageBox;
class QVBoxLayout;

namespace korvane::app {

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
        bool operator==(const Inputs&) const = default;
    };

    TrashOutcomeFooter(std::string idPrefix, Wording wording, std::function<void()> openTrash,
                       std::function<void()> deleteNow, QWidget* parent = nullptr);
    ~TrashOutcomeFooter() override;

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return m_inputs; }
    // The confirmation of the deletion while it is showing, else null.
    QMessageBox* confirmation() const { return m_confirmation; }

private:
    void rebuild();
    void confirmDeletion();

    std::string m_prefix;
    Wording m_wording;
    std::function<void()> m_openTrash;
    std::function<void()> m_deleteNow;
    Inputs m_inputs;
    bool m_built = false;
    QVBoxLayout* m_layout;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace korvane::app
