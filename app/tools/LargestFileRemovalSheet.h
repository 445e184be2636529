#pragma once

// The sheet that removes the large files ticked on the Largest Files page: a
// view of the open largest-file removal flow through review (method, typed
// confirmation, the files), running and done (the outcome, what is still in
// the Trash with the offer to delete it there, a record that failed to save).
// It keeps no state: every edit goes to the model, which moves the stages.
// A stage is built again when the flow, its stage or its method changes;
// other changes update the stage in place (the typed word keeps its cursor).

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <tuple>

#ifndef Q_MOC_RUN
#include "model/StorageToolsModel.h"
#endif

class QCheckBox;
class QPushButton;
class QVBoxLayout;

namespace korvane::app {

class AppModel;
class RemovalMethodControls;
class TrashOutcomeFooter;

class LargestFileRemovalSheet : public QWidget {
public:
    static constexpr QSize size{720, 520};

    LargestFileRemovalSheet(AppModel& model, std::function<void()> dismiss,
                            QWidget* parent = nullptr);

private:
    using Key = std::tuple<Uuid, LargestFileRemovalStage::Phase, RemovalMethod>;
    void refresh();
    QWidget* buildReview(const LargestFileRemovalFlow& flow);
    QWidget* buildRunning(const LargestFileRemovalFlow& flow);
    QWidget* buildDone(const LargestFileRemovalFlow& flow);

    AppModel& m_model;
    StorageToolsModel& m_tools;
    std::function<void()> m_dismiss;
    QVBoxLayout* m_layout;
    QWidget* m_stage = nullptr;
    std::optional<Key> m_key;
    QPointer<RemovalMethodControls> m_controls;
    QPointer<QCheckBox> m_reviewed;
    QPointer<QPushButton> m_confirm;
    QPointer<TrashOutcomeFooter> m_footer;
};

} // namespace korvane::app
