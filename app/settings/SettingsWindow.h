#pragma once

#include "components/SheetHost.h"
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#ifndef Q_MOC_RUN
#include "model/Navigation.h"
#include "settings/BudgetEditorSheet.h"
#endif

class QTabWidget;

namespace korvane::app {

class FolderSettings;
class GeneralSettings;
class PrivacyAdvancedSettings;
class StorageAlertsSettings;
class DriveSettings;

// The application's non-modal Settings window: five tabs (General, Alerts,
// Folders, Drives, Advanced) in a fixed 560 × 520 frame with 16 px around it,
// and the storage alert editor as a sheet over whichever tab shows. The tab
// follows setTab and reports the user's choice through onTabChanged, so the
// selection can live in the model. Without a model (the application failed to
// start) the window holds one sentence instead.
class SettingsWindow : public QWidget {
public:
    struct Tabs {
        GeneralSettings* general;
        StorageAlertsSettings* alerts;
        FolderSettings* folders;
        DriveSettings* drives;
        PrivacyAdvancedSettings* advanced;
    };

    explicit SettingsWindow(Tabs tabs, QWidget* parent = nullptr);
    // The window of a failed start.
    static SettingsWindow* failedStart(QWidget* parent = nullptr);

    void setTab(SettingsTab tab);
    SettingsTab tab() const;
    std::function<void(SettingsTab)> onTabChanged;
    bool hasTabs() const { return m_tabs != nullptr; }
    QTabWidget* tabWidget() const { return m_tabs; }
    // The tabs' pages; all null in the window of a failed start.
    const Tabs& pages() const { return m_pages; }

    // Shows the editor for a draft (replacing one that shows) or closes it.
    void showEditor(BudgetEditorSheet::Input input, BudgetEditorSheet::Actions actions);
    void closeEditor();
    BudgetEditorSheet* editor() const;

    static constexpr int contentWidth = 560;
    static constexpr int contentHeight = 520;
    static constexpr int padding = 16;

private:
    SettingsWindow(QWidget* parent);

    QTabWidget* m_tabs = nullptr;
    Tabs m_pages{};
    QPointer<SheetHost> m_editor; // cleared when the sheet has closed
    bool m_settingTab = false;
};

} // namespace korvane::app
