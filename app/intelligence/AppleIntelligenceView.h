#pragma once

// The Apple Intelligence page: the storage card, the notices (unsupported,
// still switched on, sizes behind Full Disk Access, models that came back),
// the downloaded models, the switch that warns when models return, and the
// Technical Details disclosure. Each time its content comes on screen with a
// report it asks the model to measure again; the details sheet is open while
// the model's showingAIDetails is set. Main thread.

#ifndef Q_MOC_RUN
#include "intelligence/AIPresentation.h"
#include "intelligence/AppleIntelligenceReport.h"
#include "records/PermissionStatus.h"
#include "cleanup/StorageFinding.h"
#endif
#include "components/SheetHost.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

class QCheckBox;
class QDialog;
class QVBoxLayout;

namespace korvane::app {

class AppModel;
class Page;

class AppleIntelligenceView : public QWidget {
public:
    explicit AppleIntelligenceView(AppModel& model, QWidget* parent = nullptr);
    ~AppleIntelligenceView() override;

    void refresh();

    // Asks the model to measure the Apple Intelligence storage again; the
    // model's refresh unless replaced.
    std::function<void()> requestRefresh;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showLoading(bool loading);
    void scheduleRefresh();
    void refreshMonitoring(QWidget* parent);
    void refreshDetailsSheet();
    void requestRefreshOnce();
    QWidget* makeModelsSection(QWidget* parent);
    QWidget* makeMonitoringSection(QWidget* parent);
    QWidget* makeTechnicalDetails(QWidget* parent);

    // What the models section shows: the summary, whether models are
    // present, whether the recovery guide is offered.
    using ModelsKey = std::tuple<std::string, bool, bool>;

    AppModel& m_model;
    QVBoxLayout* m_root;
    QWidget* m_loading = nullptr;
    Page* m_page = nullptr;
    QVBoxLayout* m_cardSlot = nullptr;
    QVBoxLayout* m_noticesSlot = nullptr;
    QVBoxLayout* m_modelsSlot = nullptr;
    QVBoxLayout* m_monitoringSlot = nullptr;
    QVBoxLayout* m_technicalSlot = nullptr;
    QCheckBox* m_watch = nullptr;
    QVBoxLayout* m_watchNote = nullptr;
    std::optional<StorageFinding> m_watchedFinding;
    std::optional<AppleIntelligenceReport> m_shownReport;
    std::optional<std::vector<std::optional<AIPresentation::Notice>>> m_shownNotices;
    std::optional<ModelsKey> m_shownModels;
    std::optional<std::pair<bool, PermissionStatus>> m_shownNote;
    QPointer<SheetHost> m_detailsSheet;
    bool m_pending = false;
    bool m_technicalDetailsExpanded = false;
    bool m_refreshRequested = false; // while the content is on screen
};

} // namespace korvane::app
