#include "settings/SettingsWindow.h"

#include "components/Components.h"
#include "components/SheetHost.h"
#include "components/WindowSurface.h"
#include "settings/DriveSettings.h"
#include "settings/FolderSettings.h"
#include "settings/GeneralSettings.h"
#include "settings/PrivacyAdvancedSettings.h"
#include "settings/StorageAlertsSettings.h"
#include "support/Localized.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace korvane::app {

namespace {
constexpr SettingsTab tabOrder[] = {SettingsTab::general, SettingsTab::alerts, SettingsTab::folders,
                                    SettingsTab::drives, SettingsTab::privacyAdvanced};
constexpr const char* tabComment = "Settings window: a tab's title";
} // namespace

SettingsWindow::SettingsWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName("settings");
    setWindowTitle(QString::fromStdString(localized("Settings", "The settings window's title")));
    new WindowSurface(this);
}

SettingsWindow::SettingsWindow(Tabs tabs, QWidget* parent)
    : SettingsWindow(parent)
{
    m_pages = tabs;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("settings.tabs");
    m_tabs->setFixedSize(contentWidth, contentHeight);
    const std::pair<QWidget*, std::pair<const char*, const char*>> pages[] = {
        {tabs.general, {"General", "gearshape"}},     {tabs.alerts, {"Alerts", "bell"}},
        {tabs.folders, {"Folders", "folder"}},        {tabs.drives, {"Drives", "externaldrive"}},
        {tabs.advanced, {"Advanced", "hand.raised"}},
    };
    for (const auto& [page, label] : pages)
        m_tabs->addTab(page, QString::fromStdString(symbolGlyph(label.second) + " " +
                                                    localized(label.first, tabComment)));
    layout->addWidget(m_tabs);
    setFixedSize(contentWidth + 2 * padding, contentHeight + 2 * padding);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_settingTab || index < 0 || index >= int(std::size(tabOrder)))
            return;
        if (onTabChanged)
            onTabChanged(tabOrder[index]);
    });
}

SettingsWindow* SettingsWindow::failedStart(QWidget* parent)
{
    auto* window = new SettingsWindow(parent);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(24, 24, 24, 24);
    auto* text = plainLabel(localized("Korvane couldn't start. The main window explains what "
                                      "happened.",
                                      "Settings window after a failed start"),
                            13);
    text->setObjectName("settings.failedStart");
    text->setWordWrap(true);
    layout->addWidget(text);
    return window;
}

void SettingsWindow::setTab(SettingsTab tab)
{
    if (!m_tabs)
        return;
    for (int i = 0; i < int(std::size(tabOrder)); ++i)
        if (tabOrder[i] == tab && m_tabs->currentIndex() != i) {
            // A tab chosen from outside is not reported back as the user's choice.
            m_settingTab = true;
            m_tabs->setCurrentIndex(i);
            m_settingTab = false;
        }
}

SettingsTab SettingsWindow::tab() const
{
    const int index = m_tabs ? m_tabs->currentIndex() : 0;
    return index >= 0 && index < int(std::size(tabOrder)) ? tabOrder[index] : SettingsTab::general;
}

void SettingsWindow::showEditor(BudgetEditorSheet::Input input, BudgetEditorSheet::Actions actions)
{
    // An editor already shown goes without reporting a cancel: the draft it
    // showed was replaced, not dismissed.
    closeEditor();
    m_editor = SheetHost::present(
        *this,
        [&input, &actions](std::function<void()> dismiss) -> QWidget* {
            return new BudgetEditorSheet(std::move(input), std::move(actions), std::move(dismiss));
        },
        {}, QStringLiteral("settings.sheet"));
}

void SettingsWindow::closeEditor()
{
    if (SheetHost* shown = m_editor) {
        m_editor = nullptr;
        shown->dismiss();
    }
}

BudgetEditorSheet* SettingsWindow::editor() const
{
    return m_editor ? static_cast<BudgetEditorSheet*>(m_editor->content()) : nullptr;
}

} // namespace korvane::app
