#pragma once

// The trust and privacy page ("trust.page") with its Permissions, How it
// works and Advanced sections (local data, scanned locations, diagnostics),
// the Full Disk Access sheet, the export sheet and the share card.
// Widgets only draw and forward to the model.
//
// Main thread only.

#include "components/SheetHost.h"
#include "model/AppController.h"
#include "report/ShareCardData.h"
#include "trust/TrustRules.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <expected>
#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace korvane::app {

class AppModel;
class GroupedSection;

// Where a save panel puts a file: given the proposed name and the file
// filter, the chosen path, or none when cancelled. The program's panel by
// default; tests replace it.
using SaveLocationChooser = std::function<std::optional<QString>(
    QWidget* parent, const QString& proposedName, const QString& filter)>;
void setSaveLocationChooser(SaveLocationChooser chooser);

// Asks where to save `bytes` (proposing `name`), writes them, then shows
// `toast`; a failed write shows an alert with the error and no toast; a
// cancelled panel does nothing.
void saveWithPanel(AppModel& model, QWidget* parent, const QByteArray& bytes, const QString& name,
                   const QString& filter, const std::string& toast);

// The share card: a dark teal gradient with the name line, headline, up to
// four rows and the rest, and the local-measurement note. Fixed font sizes;
// its users give it 440 × 300.
class ShareCardView : public QWidget {
    Q_OBJECT

public:
    explicit ShareCardView(ShareCardData data, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {440, 300}; }
    // The row titles as drawn: first letter in upper case.
    static std::string drawnTitle(const std::string& title);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ShareCardData m_data;
};

// The card drawn at 440 × 300 points, three pixels per point, as PNG bytes
// (1320 × 900 pixels); empty when it cannot be encoded.
QByteArray shareCardPng(const ShareCardData& data);

// The export sheet's content: the "Diagnostic Report" tab (the report text,
// Copy, Save as JSON…, Save Report…) and the "Share Card" tab (the card, Copy
// Text Summary, Export PNG…), the privacy note and "Done" (Escape).
class ExportSheet : public QWidget {
    Q_OBJECT

public:
    ExportSheet(AppModel& model, std::function<void()> dismiss, QWidget* parent = nullptr);
    void showTab(int tab);
    int tab() const;
    // The report as drawn last.
    const std::string& reportText() const { return m_report; }

    void copyReport();
    void saveReport();
    void saveJson();
    void copySummary();
    void exportPng();

private:
    void refresh();
    // One refresh on the next turn of the event loop for a burst of changes
    // (a rebuild changes findings, events and more at once).
    void refreshSoon();

    AppModel& m_model;
    std::function<void()> m_dismiss;
    bool m_refreshQueued = false;
    QTabBar* m_tabs;
    QStackedWidget* m_pages;
    QPlainTextEdit* m_reportText;
    QWidget* m_cardHolder;
    std::string m_report;
    ShareCardData m_card;
};

// The Full Disk Access sheet's content: what the grant would add and, on
// this platform, that no such grant exists and file permissions limit
// reading instead.
class FullDiskAccessSheet : public QWidget {
    Q_OBJECT

public:
    FullDiskAccessSheet(AppModel& model, std::function<void()> dismiss, QWidget* parent = nullptr);
};

class TrustPrivacyView : public QWidget {
    Q_OBJECT

public:
    // `controller` says what the application sends over the network (its
    // network statement, which follows the usage-count choice); none leaves
    // that sentence out. `settingsCanAct` says which settings panes can act
    // on this desktop (registerTrustPages); none offers no settings control.
    TrustPrivacyView(AppModel& model, AppController* controller = nullptr,
                     std::function<bool(SystemSettingsLink)> settingsCanAct = {},
                     QWidget* parent = nullptr);

    SheetHost* exportSheet() const { return m_exportSheet; }
    SheetHost* fullDiskAccessSheet() const { return m_fullDiskAccessSheet; }
    void openExport();
    void openFullDiskAccess();
    // Asks, then erases the local history.
    void confirmErase();
    void exportHistory();
    void copyLogCommand();

private:
    // The page is built once; refresh() makes again only the sections whose
    // rows changed (the permissions, the local data).
    void build();
    void refresh();
    GroupedSection* makePermissions(const std::vector<PermissionRowText>& rows);
    GroupedSection* makeLocalData(const std::vector<FactText>& facts);
    // The first row's line: no accounts, the network statement, desktop search.
    std::string networkText() const;
    void replaceSection(QVBoxLayout* slot, QPointer<GroupedSection>& shown, GroupedSection* made);

    AppModel& m_model;
    QPointer<AppController> m_controller;
    std::function<bool(SystemSettingsLink)> m_settingsCanAct;
    QPointer<QLabel> m_networkLabel;
    bool m_advancedExpanded = false;
    bool m_locationsExpanded = false;
    QVBoxLayout* m_permissionsSlot = nullptr;
    QVBoxLayout* m_localSlot = nullptr;
    QPointer<GroupedSection> m_permissions;
    QPointer<GroupedSection> m_localData;
    std::vector<PermissionRowText> m_shownPermissionRows;
    std::vector<FactText> m_shownFacts;
    // Closed with the page (the sheet host closes a page's sheets with it).
    QPointer<SheetHost> m_exportSheet;
    QPointer<SheetHost> m_fullDiskAccessSheet;
};

// Registers the trust and privacy page with the detail column, its network
// statement read from the controller `controller` gives and its settings
// controls offered where `settingsCanAct` says opening the pane can act on
// this desktop (Demo Mode, which opens nothing, offers those of the panes
// this system has); the other removes it again.
void registerTrustPages(std::function<AppController*()> controller,
                        std::function<bool(SystemSettingsLink)> settingsCanAct);
void unregisterTrustPages();

} // namespace korvane::app
