#pragma once

// The sheet that runs a clean-up over the main window. It is drawn from the
// model's clean-up flow alone: the review of the chosen items with the
// confirmation, the running stage while the model carries it out, and the
// done stage with what moved, the Trash footer and the receipts. Every
// control that leaves the sheet clears the flow; the model moves the stages.
// The sheet is 760 wide; the review and done stages grow with their content
// up to 600 high and then scroll above a fixed footer; the running stage
// keeps the review's last height (320 when it was never laid out).

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <set>
#include <string>

#ifndef Q_MOC_RUN
#include "components/SheetHost.h"
#include "model/CleanupFlow.h"
#endif

class QScrollArea;
class QVBoxLayout;

namespace korvane::app {

class AppModel;

// A stage body: a fixed top part, then content shown as it is when it fits
// and scrolled when it does not, a divider and a footer that never scrolls;
// at most `maxHeight` high in all.
class FittingSheetBody : public QWidget {
    Q_OBJECT

public:
    FittingSheetBody(QWidget* top, QWidget* content, QWidget* footer, int maxHeight = 600,
                     QWidget* parent = nullptr);

    // The body's height at the sheet's width, fixed on the body.
    int fit();
    bool isScrolling() const;
    QScrollArea* scrollArea() const { return m_scroll; }

    std::function<void(int)> onHeightChanged;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_top;
    QWidget* m_content;
    QWidget* m_footer;
    QScrollArea* m_scroll;
    int m_maxHeight;
    bool m_fitQueued = false;
};

class CleanupSheet : public QWidget, public CancellableSheet {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 760;

    explicit CleanupSheet(AppModel& model, QWidget* parent = nullptr);

    // Escape and the window's close button: while the clean-up runs, its
    // Cancel (the run stops between Trash batches and the sheet stays);
    // otherwise the sheet closes as Cancel and Done close it.
    void cancelSheet() override;

    // The stage view now shown (null while the flow is gone).
    QWidget* stageView() const { return m_stage; }
    std::optional<int> reviewHeight() const { return m_reviewHeight; }

private:
    struct StageKey {
        Uuid flowID;
        CleanupFlow::Stage::Phase phase;
        bool operator==(const StageKey&) const = default;
    };

    void refresh();
    void build();
    QWidget* buildReview(const CleanupFlow& flow);
    QWidget* buildRunning(const CleanupFlow& flow);
    QWidget* buildDone(const CleanupFlow& flow);
    void setStageHeight(int height);

    AppModel& m_model;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_stage;
    std::optional<StageKey> m_key;
    std::optional<int> m_reviewHeight;
    bool m_detailsExpanded = false;
    std::set<std::string> m_expanded; // review rows with Technical Details open
    std::function<void(const CleanupFlow&)> m_update; // the shown stage, from the flow
    std::function<void()> m_updateProgress;           // the running stage, from the progress
};

// Registers the clean-up sheet with the window's sheets.
void registerCleanupSheet();

} // namespace korvane::app
