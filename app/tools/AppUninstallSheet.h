#pragma once

// The uninstall sheet: one application uninstall from its assessment to its
// result, drawn from the storage tools model's open flow on every change.
// It keeps no copy of the flow: every control calls an operation of the
// model or writes one field of the flow through it. Only three things are
// its own: whether the result's technical details are open, whether the
// force-quit confirmation shows, and the user's own choice to open More
// Options. 680 by 560.
//
// Escape and the window's close button run the sheet's cancel action
// through the sheet host (the force-quit confirmation takes Escape while it
// shows); Return the stage's default button while it is enabled.

#include "components/SheetHost.h"
#include "model/AppUninstallFlow.h"
#include "model/AppUninstallResultPresentation.h"
#include "tools/UninstallSheetPresentation.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace korvane::app {

class AppModel;
class RemovalMethodControls;
class SmoothDisclosure;
class StorageToolsModel;
class TrashOutcomeFooter;

class AppUninstallSheet : public QWidget, public CancellableSheet {
public:
    static constexpr QSize sheetSize{680, 560};

    AppUninstallSheet(AppModel& model, std::function<void()> dismiss, QWidget* parent = nullptr);

    // With no flow or a finished one: closes. Running: asks the model to
    // cancel and stays open. Any other stage: cancels, then closes.
    void cancel();
    void cancelSheet() override { cancel(); }

    bool detailsExpanded() const { return m_detailsExpanded; }
    bool showMoreOptions() const { return m_showMoreOptions; }
    // The force-quit confirmation while it shows, else null.
    QMessageBox* forceQuitConfirmation() const { return m_forceQuit; }
    QWidget* stageView() const { return m_stage; }

private:
    struct Key {
        Uuid id;
        AppUninstallStage::Phase phase;
        RemovalMethod method;
        bool operator==(const Key&) const = default;
    };

    void refresh();
    QWidget* buildWaiting(const char* name, const std::string& title, const std::string& message);
    QWidget* buildReview(const AppUninstallFlow& flow);
    QWidget* buildQuitTimedOut(const AppUninstallFlow& flow);
    QWidget* buildRunning(const AppUninstallFlow& flow);
    QWidget* buildDone(const AppUninstallFlow& flow, const AppUninstallResultPresentation& shown);
    void updateReview(const AppUninstallFlow& flow);
    void updateRunning(const AppUninstallFlow& flow);
    void showNotices(const AppUninstallFlow& flow);
    void askForceQuit(const AppUninstallFlow& flow);
    AppUninstallResultPresentation presentation(const AppUninstallFlow& flow) const;

    AppModel& m_model;
    StorageToolsModel& m_tools;
    std::function<void()> m_dismiss;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_stage;
    std::optional<Key> m_key;

    bool m_detailsExpanded = false;
    bool m_detailsSet = false; // set once, when the result first shows
    bool m_showMoreOptions = false;
    QPointer<QMessageBox> m_forceQuit;

    // Review.
    QPointer<QWidget> m_notices;
    std::optional<std::vector<UninstallSheetPresentation::Notice>> m_shownNotices;
    QPointer<QCheckBox> m_acknowledge;
    std::map<std::string, QPointer<QCheckBox>> m_dataChecks;
    QPointer<SmoothDisclosure> m_moreOptions;
    QPointer<RemovalMethodControls> m_methodControls;
    QPointer<QCheckBox> m_reviewed;
    QPointer<QLabel> m_total;
    QPointer<QPushButton> m_confirm;
    // Running.
    QPointer<QProgressBar> m_progress;
    QPointer<QLabel> m_progressLine;
    QPointer<QPushButton> m_runCancel;
    QPointer<QLabel> m_cannotCancel;
    // Done.
    std::optional<AppUninstallResultPresentation> m_shownResult;
    QPointer<TrashOutcomeFooter> m_footer;
};

// Registers the uninstall sheet with the window's sheets.
void registerUninstallSheet();

} // namespace korvane::app
