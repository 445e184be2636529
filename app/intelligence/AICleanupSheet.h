#pragma once

// The Apple Intelligence cache clean-up as a sheet: one screen per stage of
// the model's flow (measuring, the confirmation with the switch-off step and
// the list of caches, moving, verifying, the result or the failure). Every
// change is the model's: the buttons call its begin, confirm and cancel, and
// the sheet redraws from the flow. While the flow measures, moves or verifies
// the sheet cannot be dismissed; Escape and the window's close button (through
// the sheet host) then cancel where the stage offers it and do nothing while
// caches move. Main thread.

#include "components/SheetHost.h"

#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace korvane::app {

class AppModel;

class AICleanupSheet : public QWidget, public CancellableSheet {
public:
    static constexpr int sheetWidth = 660;
    static constexpr int sheetHeight = 620;

    explicit AICleanupSheet(AppModel& model, QWidget* parent = nullptr);

    void refresh();
    void cancelSheet() override;

private:
    void scheduleRefresh();
    QWidget* makeWorkingStage(QWidget* parent);
    QWidget* makeConfirmStage(QWidget* parent);
    QWidget* makeSwitchStep(QWidget* parent);
    QWidget* makeResultStage(QWidget* parent);
    QWidget* makeFailedStage(QWidget* parent);

    AppModel& m_model;
    QVBoxLayout* m_root;
    QWidget* m_body = nullptr;
    bool m_pending = false;
};

// Registers the sheet with the main window's sheets.
void registerAICleanupSheet();

} // namespace korvane::app
