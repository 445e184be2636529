#pragma once

// The sheet that removes the duplicate copies ticked on the Duplicates page,
// in the pattern of the largest-file sheet: review (every copy of each set
// with whether it stays or goes, the method under More Options), running,
// and done (the copies removed, refused sets, copies that failed, the Trash
// footer and a record that failed to save). Only the More Options
// disclosure's own open state lives here, for as long as the sheet.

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

class DuplicateRemovalSheet : public QWidget {
public:
    static constexpr QSize size{760, 520};

    DuplicateRemovalSheet(AppModel& model, std::function<void()> dismiss,
                            QWidget* parent = nullptr);

private:
    using Key = std::tuple<Uuid, DuplicateRemovalStage::Phase, RemovalMethod>;
    void refresh();
    QWidget* buildReview(const DuplicateRemovalFlow& flow);
    QWidget* buildRunning(const DuplicateRemovalFlow& flow);
    QWidget* buildDone(const DuplicateRemovalFlow& flow);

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
    bool m_showMoreOptions = false;
};

} // namespace korvane::app
