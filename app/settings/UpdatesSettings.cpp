#include "settings/UpdatesSettings.h"

#include "settings/SettingsForm.h"
#include "settings/UpdatesSettingsPresentation.h"
#include "support/Localized.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace korvane::app {

namespace {
constexpr const char* updatesComment = "Settings: the Updates section";
} // namespace

UpdatesSettings::Source UpdatesSettings::source(UpdateController& controller)
{
    Source source;
    source.mode = controller.mode();
    QPointer<UpdateController> weak(&controller);
    source.canCheckForUpdates = [weak] { return weak && weak->canCheckForUpdates(); };
    // The controller opens only an https page with a host.
    source.openReleasePage = [weak] {
        if (weak)
            weak->checkForUpdates();
    };
    return source;
}

UpdatesSettings::UpdatesSettings(Source source, QWidget* parent)
    : QWidget(parent)
    , m_source(std::move(source))
{
    using namespace UpdatesSettingsPresentation;
    setObjectName("settings.updates");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* updates = section(localized("Updates", updatesComment));
    layout->addWidget(updates);

    for (Row row : rows(m_source.mode)) {
        switch (row) {
        case Row::automaticChecks:
            m_automatic =
                switchControl(localized("Check for updates automatically", updatesComment), false,
                              "settings.automaticUpdates", [this](bool on) {
                                  // Written to the updater only: no copy here.
                                  if (m_source.updater && m_source.updater->setAutomaticallyChecks)
                                      m_source.updater->setAutomaticallyChecks(on);
                                  refresh();
                              });
            updates->addRow(singleRow(m_automatic));
            break;
        case Row::lastCheck: {
            auto* line = new QWidget;
            auto* box = new QHBoxLayout(line);
            box->setContentsMargins(16, 8, 16, 8);
            m_lastCheck = plainLabel(std::string(), 10);
            m_lastCheck->setObjectName("settings.lastUpdateCheck");
            setTextColor(m_lastCheck, Palette::secondaryText(currentAppearance()));
            box->addWidget(m_lastCheck, 1, Qt::AlignVCenter);
            m_checkNow = new QPushButton(buttonText(localized("Check Now", updatesComment)), line);
            m_checkNow->setObjectName("settings.checkNow");
            connect(m_checkNow, &QPushButton::clicked, this, [this] {
                switch (checkNowAction(m_source.mode)) {
                case CheckNow::updaterCheck:
                    if (m_source.updater && m_source.updater->checkForUpdates)
                        m_source.updater->checkForUpdates();
                    break;
                case CheckNow::openReleasePage:
                    if (m_source.openReleasePage)
                        m_source.openReleasePage();
                    break;
                case CheckNow::nothing:
                    break;
                }
            });
            box->addWidget(m_checkNow, 0, Qt::AlignVCenter);
            line->setMinimumHeight(38);
            updates->addRow(line);
            break;
        }
        case Row::updaterExplanation:
            updates->addRow(helpText(localized(
                "Korvane checks every few hours. A new version comes up when Korvane is in front, "
                "or the next time you open it; the menu-bar panel shows it too. Updates are "
                "verified with the developer's signature before they install. The update server "
                "receives Korvane's version and, as with any web request, your IP address. No "
                "other information about your Mac is sent.",
                updatesComment)));
            break;
        case Row::releasePage: {
            auto* open = new QPushButton(buttonText(localized("Open Release Page", updatesComment)));
            connect(open, &QPushButton::clicked, this, [this] {
                if (m_source.openReleasePage)
                    m_source.openReleasePage();
            });
            updates->addRow(
                controlRow(localized("Updates", updatesComment), open, "settings.openReleasePage"));
            break;
        }
        case Row::releasePageExplanation:
            updates->addRow(helpText(
                localized("This copy of Korvane doesn't check for updates by itself. New versions "
                          "are published on the release page.",
                          updatesComment)));
            break;
        case Row::unavailable: {
            auto* statement = helpText(
                localized("This copy of Korvane doesn't check for updates.", updatesComment));
            statement->setObjectName("settings.updatesUnavailable");
            statement->setContentsMargins(16, 8, 16, 8);
            updates->addRow(statement);
            break;
        }
        }
    }
    refresh();
}

void UpdatesSettings::refresh()
{
    const bool hasUpdater = m_source.updater.has_value();
    if (m_automatic) {
        const QSignalBlocker block(m_automatic);
        m_automatic->setChecked(hasUpdater && m_source.updater->automaticallyChecks &&
                                m_source.updater->automaticallyChecks());
    }
    if (m_lastCheck) {
        const std::optional<Date> last = hasUpdater && m_source.updater->lastCheck
                                             ? m_source.updater->lastCheck()
                                             : std::nullopt;
        m_lastCheck->setText(
            qt(UpdatesSettingsPresentation::lastCheckText(last, TextLocale::current())));
    }
    if (m_checkNow)
        m_checkNow->setEnabled(m_source.canCheckForUpdates && m_source.canCheckForUpdates());
}

void UpdatesSettings::showEvent(QShowEvent* event)
{
    refresh();
    QWidget::showEvent(event);
}

} // namespace korvane::app
