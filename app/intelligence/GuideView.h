#pragma once

// The page of one recovery guide: its header, the "Nothing to remove" card
// when it does not apply, else the sections "Before you start", "Steps" and
// "Stopping and undoing", and for guides done in Recovery the free-space
// comparison row and, once the model compared, the "Welcome back" card. A
// button row offers Print, Save as PDF and the QR code. The guide is looked
// up again on every redraw; an id without a guide shows "Guide not
// available" and nothing else. Main thread.

#include "guides/RecoveryGuide.h"
#include "intelligence/GuideOutput.h"
#include "model/RecoveryComparison.h"

#include <QWidget>
#include <optional>
#include <string>

class QVBoxLayout;

namespace korvane::app {

class AppModel;

class GuideView : public QWidget {
public:
    GuideView(AppModel& model, std::string guideID, QWidget* parent = nullptr);

    void refresh();
    const std::optional<RecoveryGuide>& shownGuide() const { return m_guide; }

    // What Save as PDF asks and shows; the system's dialogs unless replaced.
    GuideOutput::SaveLocationChooser chooseSaveLocation;
    GuideOutput::ErrorPresenter presentSaveError;
    // Print and the QR code; the system's print dialog and the QR sheet
    // unless replaced.
    std::function<void(const RecoveryGuide&)> printGuide;
    std::function<void(const std::string& qrText)> showQR;

private:
    void scheduleRefresh();
    QWidget* makeToolbar(const RecoveryGuide& guide, QWidget* parent);
    QWidget* makeHeader(const RecoveryGuide& guide, QWidget* parent);
    QWidget* makeContent(const RecoveryGuide& guide, QWidget* parent);
    QWidget* makeComparisonRow(QWidget* parent);
    QWidget* makeComparisonCard(const RecoveryComparison& comparison, QWidget* parent);

    struct Shown {
        std::optional<RecoveryGuide> guide;
        bool comparisonPending = false;
        std::optional<RecoveryComparison> comparison;
        bool operator==(const Shown&) const = default;
    };

    AppModel& m_model;
    std::string m_guideID;
    Shown m_shown;
    std::optional<RecoveryGuide> m_guide;
    QVBoxLayout* m_root;
    QWidget* m_body = nullptr;
    bool m_pending = false;
};

} // namespace korvane::app
