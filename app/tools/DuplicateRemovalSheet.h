#pragma once

// The sheet that removes the duplicate copies ticked on the Duplicates page,
// in the frame of the largest-file sheet: review (every copy of each set
// with whether it stays or goes, the method under More Options), running,
// and done (the copies removed, refused sets, copies that failed, the Trash
// footer and a record that failed to save). Only the More Options
// disclosure's own open state lives here, for as long as the sheet.

#include "tools/RemovalSheetFrame.h"

namespace korvane::app {

class DuplicateRemovalSheet : public RemovalSheetFrame<DuplicateRemovalFlow> {
public:
    static constexpr QSize size{760, 520};

    DuplicateRemovalSheet(AppModel& model, std::function<void()> dismiss,
                          QWidget* parent = nullptr);

protected:
    QWidget* buildReview(const DuplicateRemovalFlow& flow) override;
    QWidget* buildRunning(const DuplicateRemovalFlow& flow) override;
    QWidget* buildDone(const DuplicateRemovalFlow& flow) override;

private:
    bool m_showMoreOptions = false;
};

} // namespace korvane::app
