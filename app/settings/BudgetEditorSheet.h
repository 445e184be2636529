#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#ifndef Q_MOC_RUN
#include "components/SheetHost.h"
#include "cleanup/StorageFinding.h"
#include "recipes/RuleStore.h"
#include "records/BudgetRule.h"
#include "records/PermissionStatus.h"
#include "settings/BudgetEditorPresentation.h"
#endif

class QComboBox;
class QLineEdit;
class QPushButton;
class QCheckBox;
class QSpinBox;
class QVBoxLayout;

namespace korvane::app {

// The sheet in which the user creates or edits one storage alert. It copies
// the draft's alert into its own state; "Save Alert" builds the new alert,
// closes the sheet and hands the alert over; "Cancel" (Escape and the
// window's close button, through the sheet host) closes it without saving.
// A typed limit is kept as typed (the stepper stays within 0.5 to 2,000 GB);
// a limit that cannot be stored disables "Save Alert".
class BudgetEditorSheet : public QWidget, public CancellableSheet {
public:
    struct Input {
        BudgetRule budget;
        bool isNew = false;
        std::shared_ptr<const RuleStore> rules;
        std::vector<StorageFinding> findings;
        PermissionStatus notifications = PermissionStatus::notRequested;
    };
    struct Actions {
        std::function<void(const BudgetRule&)> save; // after the sheet closed
        std::function<void()> cancel;
        std::function<void(PermissionStatus)> setUpNotifications;
    };

    // `dismiss` closes the sheet around it.
    BudgetEditorSheet(Input input, Actions actions, std::function<void()> dismiss,
                      QWidget* parent = nullptr);

    const BudgetEditorPresentation::State& state() const { return m_state; }
    // The notification status changed while the sheet shows.
    void setNotifications(PermissionStatus status);

    void cancel();
    void cancelSheet() override { cancel(); }

private:
    void buildKindRows();
    void buildNotifyNote();
    void updateSave();
    void showLimit();
    void save();

    Input m_input;
    Actions m_actions;
    std::function<void()> m_dismiss;
    BudgetEditorPresentation::State m_state;
    bool m_finished = false;
    QComboBox* m_watch;
    QLineEdit* m_name;
    QComboBox* m_kind;
    QWidget* m_kindRows;
    QVBoxLayout* m_kindLayout;
    QLineEdit* m_limit = nullptr;
    QCheckBox* m_notify;
    QWidget* m_notifyNote;
    QVBoxLayout* m_notifyLayout;
    QPushButton* m_save;
};

} // namespace korvane::app
