#include "settings/PermissionSetupSheet.h"

#include "components/Components.h"
#include "components/OperationSwitch.h"
#include "components/ProminentButton.h"
#include "components/QtText.h"
#include "settings/PermissionSetupPresentation.h"
#include "settings/SettingsForm.h"
#include "support/Localized.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane::app {

namespace {
constexpr const char* setupComment = "Set-up sheet";

QLabel* allowedLabel(const std::string& text)
{
    auto* label = plainLabel(symbolGlyph("checkmark.circle.fill") + " " + text, 12, QFont::Medium);
    setTextColor(label, Palette::greenText(currentAppearance()));
    return label;
}

QWidget* setupRow(const std::string& symbol, const std::string& title, bool recommended,
                  const std::string& detail, QWidget* trailing)
{
    const Appearance a = currentAppearance();
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 12, 16, 12);
    line->setSpacing(12);
    auto* icon = plainLabel(symbolGlyph(symbol), 15);
    icon->setFixedWidth(22);
    setTextColor(icon, Palette::accentText(a));
    line->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    titleLine->addWidget(plainLabel(title, 13, QFont::Medium));
    if (recommended)
        titleLine->addWidget(
            new Tag(localized("Recommended", setupComment), Palette::accentText(a)));
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    auto* text = plainLabel(detail, 10);
    text->setWordWrap(true);
    setTextColor(text, Palette::secondaryText(a));
    texts->addWidget(text);
    line->addLayout(texts, 1);
    line->addSpacing(12);
    trailing->setParent(row);
    line->addWidget(trailing, 0, Qt::AlignTop);
    return row;
}
} // namespace

PermissionSetupSheet::PermissionSetupSheet(State state, bool isDemo, Actions actions,
                                           QWidget* parent)
    : QWidget(parent)
    , m_state(std::move(state))
    , m_actions(std::move(actions))
{
    setObjectName("setup.sheet");
    setWindowTitle(qt(localized("Set Up Korvane", setupComment)));
    setFixedWidth(640);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    build();
    if (!isDemo) {
        m_poll = new QTimer(this);
        m_poll->setInterval(PermissionSetupPresentation::pollMilliseconds);
        connect(m_poll, &QTimer::timeout, this, [this] {
            if (m_actions.pollPermissions)
                m_actions.pollPermissions();
        });
        m_poll->start();
    }
}

bool PermissionSetupSheet::isPolling() const
{
    return m_poll && m_poll->isActive();
}

void PermissionSetupSheet::setState(const State& state)
{
    if (state == m_state)
        return;
    m_state = state;
    build();
}

void PermissionSetupSheet::runWorking(const std::function<void(Done)>& action)
{
    if (!action)
        return;
    m_working = true;
    if (m_bottomBar)
        m_bottomBar->setEnabled(false);
    QPointer<PermissionSetupSheet> self(this);
    action([self] {
        if (!self)
            return;
        self->m_working = false;
        if (self->m_bottomBar)
            self->m_bottomBar->setEnabled(true);
    });
}

void PermissionSetupSheet::build()
{
    using namespace PermissionSetupPresentation;
    // Rebuilt after the event that asked for it: a row's button may be the sender.
    for (QWidget* old : {m_content, m_bottomBar})
        if (old) {
            m_layout->removeWidget(old);
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
    while (QLayoutItem* item = m_layout->takeAt(0))
        delete item;
    const PermissionState& permissions = m_state.permissions;

    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);

    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    auto* icon = new QLabel;
    icon->setPixmap(QApplication::windowIcon().pixmap(60, 60));
    icon->setFixedSize(60, 60);
    header->addWidget(icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(plainLabel(localized("Set Up Korvane", setupComment), 17, QFont::DemiBold));
    auto* subtitle = plainLabel(localized("Korvane works best when it can measure your whole "
                                          "disk. Everything here is optional and can be changed "
                                          "later in Privacy & Access.",
                                          setupComment),
                                13);
    subtitle->setWordWrap(true);
    setTextColor(subtitle, Palette::secondaryText(currentAppearance()));
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    column->addLayout(header);

    auto* rows = new GroupedSection(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    // Full Disk Access
    QWidget* fullTrailing = nullptr;
    if (fullDiskAccessTrailing(permissions) == Trailing::allowedLabel) {
        fullTrailing = allowedLabel(trailingTitle(Trailing::allowedLabel));
    } else {
        auto* button = new QPushButton(buttonText(trailingTitle(Trailing::openSystemSettings)));
        button->setObjectName("setup.fullDiskAccess");
        connect(button, &QPushButton::clicked, this, [this] {
            if (m_actions.openFullDiskAccessSettings)
                m_actions.openFullDiskAccessSettings();
        });
        fullTrailing = button;
    }
    rows->addRow(setupRow("externaldrive", localized("Full Disk Access", setupComment), true,
                          localized("Measures folders macOS protects, such as Mail downloads, "
                                    "Messages attachments, device backups, Apple Intelligence "
                                    "models and the Trash. Korvane only reads sizes there. macOS "
                                    "has no pop-up for this: Korvane opens System Settings, and "
                                    "you switch Korvane on.",
                                    setupComment),
                          fullTrailing),
                 50);
    // Downloads
    const Trailing downloads = downloadsTrailing(permissions);
    QWidget* downloadsTrailingWidget = nullptr;
    switch (downloads) {
    case Trailing::includedLabel:
    case Trailing::allowedLabel:
        // Said as Privacy & Access and Settings say it.
        downloadsTrailingWidget = allowedLabel(downloadsAccessTitle(permissions));
        break;
    case Trailing::openSettings: {
        auto* button = new QPushButton(buttonText(trailingTitle(downloads)));
        connect(button, &QPushButton::clicked, this, [this] {
            if (m_actions.openSystemSettings)
                m_actions.openSystemSettings(filesAndFoldersAddress, filesAndFoldersPaneTitle());
        });
        downloadsTrailingWidget = button;
        break;
    }
    case Trailing::allow:
    case Trailing::openSystemSettings: {
        auto* button = new QPushButton(buttonText(trailingTitle(Trailing::allow)));
        button->setObjectName("setup.downloads");
        connect(button, &QPushButton::clicked, this,
                [this] { runWorking(m_actions.requestDownloadsAccess); });
        downloadsTrailingWidget = button;
        break;
    }
    }
    rows->addRow(setupRow("arrow.down.circle", localized("Downloads folder", setupComment), false,
                          localized("Finds large downloads you haven't opened for a long time. "
                                    "Routine scans read sizes and dates only.",
                                    setupComment),
                          downloadsTrailingWidget),
                 50);
    // Open at login
    // On exactly when the login item is: the click asks for the change, and
    // its end shows what the model read.
    auto* login = new OperationSwitch(
        {}, [this] { return m_state.permissions.openAtLogin == PermissionStatus::granted; },
        [this](bool on, std::function<void()> ended) {
            if (!m_actions.setOpensAtLogin) {
                ended();
                return;
            }
            runWorking([this, on, ended](Done done) {
                m_actions.setOpensAtLogin(on, [done = std::move(done), ended] {
                    done();
                    ended();
                });
            });
        });
    login->setObjectName("setup.openAtLogin");
    login->setAccessibleName(qt(localized("Open at login", setupComment)));
    rows->addRow(setupRow("power", localized("Open at login", setupComment), false,
                          localized("Keeps scheduled quick checks running after you restart. Off "
                                    "unless you turn it on.",
                                    setupComment),
                          login),
                 50);
    column->addWidget(rows);

    if (showsFullDiskAccessSteps(permissions, m_state.openedSettings)) {
        auto* steps = new QWidget;
        steps->setObjectName("setup.fullDiskAccessSteps");
        auto* stepsColumn = new QVBoxLayout(steps);
        stepsColumn->setContentsMargins(0, 0, 0, 0);
        stepsColumn->setSpacing(8);
        stepsColumn->addWidget(new InlineNotice(
            InlineNotice::Style::information,
            localized("Turn on Korvane in System Settings", setupComment),
            localized("In Privacy & Security \u25B8 Full Disk Access, switch Korvane on. If it "
                      "isn't in the list, click + and choose Korvane. This window updates when "
                      "it's on; if it doesn't, quit and reopen Korvane.",
                      setupComment),
            std::nullopt, {}));
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        auto* reveal = new QPushButton(buttonText(localized("Show Korvane in Finder", setupComment)));
        connect(reveal, &QPushButton::clicked, this, [this] {
            if (m_actions.showApplicationInFileManager)
                m_actions.showApplicationInFileManager();
        });
        buttons->addWidget(reveal);
        auto* relaunch = new QPushButton(buttonText(localized("Quit and Reopen Korvane", setupComment)));
        relaunch->setObjectName("setup.relaunch");
        connect(relaunch, &QPushButton::clicked, this, [this] {
            if (m_actions.quitAndReopen)
                m_actions.quitAndReopen();
        });
        buttons->addWidget(relaunch);
        buttons->addStretch(1);
        stepsColumn->addLayout(buttons);
        column->addWidget(steps);
    }
    m_layout->addWidget(m_content);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    m_layout->addWidget(divider);

    m_bottomBar = new QWidget(this);
    auto* bar = new QHBoxLayout(m_bottomBar);
    bar->setContentsMargins(16, 16, 16, 16);
    bar->setSpacing(12);
    bar->addStretch(1);
    if (showsDoneOnly(permissions)) {
        auto* doneButton = new QPushButton(buttonText(localized("Done", setupComment)));
        doneButton->setObjectName("setup.done");
        doneButton->setDefault(true);
        applyProminentButtonStyle(*doneButton);
        connect(doneButton, &QPushButton::clicked, this, [this] { finish(); });
        bar->addWidget(doneButton);
    } else {
        auto* notNow = new QPushButton(buttonText(localized("Not Now", setupComment)));
        notNow->setObjectName("setup.notNow");
        notNow->setAutoDefault(false);
        connect(notNow, &QPushButton::clicked, this, [this] { finish(); });
        bar->addWidget(notNow);
        auto* allowAll = new QPushButton(buttonText(localized("Allow All", setupComment)));
        allowAll->setObjectName("setup.allowAll");
        allowAll->setDefault(true);
        applyProminentButtonStyle(*allowAll);
        connect(allowAll, &QPushButton::clicked, this,
                [this] { runWorking(m_actions.requestPermissions); });
        bar->addWidget(allowAll);
    }
    m_bottomBar->setEnabled(!m_working);
    m_layout->addWidget(m_bottomBar);
}

void PermissionSetupSheet::finish()
{
    // While a request runs the bar's buttons are off, but Escape still
    // finishes the set-up, once.
    if (m_poll)
        m_poll->stop();
    const bool first = !m_finished;
    m_finished = true;
    if (first && m_actions.finish)
        m_actions.finish();
}

} // namespace korvane::app
