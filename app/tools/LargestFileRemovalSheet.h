#pragma once

// The sheet that removes the large files ticked on the Largest Files page: a
// view of the open largest-file removal flow through review (method, typed
// confirmation, the files), running and done (the outcome, what is still in
// the Trash with the offer to delete it there, a record that failed to save).
// It keeps no state: the frame follows the flow and moves between the
// stages, which this sheet fills.

#include "tools/RemovalSheetFrame.h"

namespace korvane::app {

class LargestFileRemovalSheet : public RemovalSheetFrame<LargestFileRemovalFlow> {
public:
    static constexpr QSize size{720, 520};

    LargestFileRemovalSheet(AppModel& model, std::function<void()> dismiss,
                            QWidget* parent = nullptr);

protected:
    QWidget* buildReview(const LargestFileRemovalFlow& flow) override;
    QWidget* buildRunning(const LargestFileRemovalFlow& flow) override;
    QWidget* buildDone(const LargestFileRemovalFlow& flow) override;
};

} // namespace korvane::app
