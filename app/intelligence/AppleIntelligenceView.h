#pragma once

// The Apple Intelligence page: the storage card, the notices (unsupported,
// still switched on, sizes behind Full Disk Access, models that came back),
// the downloaded models, the switch that warns when models return, and the
// Technical Details disclosure. Each time its content comes on screen with a
// report it asks the model to measure again; the details sheet is open while
// the model's showingAIDetails is set. Main thread.

#include "components/SheetHost.h"
#include <QPointer>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace korvane::app {


class AppModel;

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
    void scheduleRefresh();
    void refreshDetailsSheet();
    void requestRefreshOnce();
    QWidget* makeModelsSection(QWidget* parent);
    QWidget* makeMonitoringSection(QWidget* parent);
    QWidget* makeTechnicalDetails(QWidget* parent);

    AppModel& m_model;
    QVBoxLayout* m_root;
    QWidget* m_body = nullptr;
    QPointer<SheetHost> m_detailsSheet;
    bool m_pending = false;
    bool m_technicalDetailsExpanded = false;
    bool m_refreshRequested = false; // while the content is on screen
};

} // namespace korvane::app
