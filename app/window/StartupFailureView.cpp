#include "window/StartupFailureView.h"

#include "components/Components.h"
#include "components/QtText.h"
#include "services/BundleInfo.h"
#include "support/Localized.h"
#include "window/StartupFailurePresentation.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

namespace korvane::app {

StartupFailureView::StartupFailureView(Actions actions, Facts facts, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_facts(std::move(facts))
{
    setObjectName("startup.failure");
    const Appearance a = currentAppearance();

    auto* outer = new QHBoxLayout(this);
    auto* column = new QWidget(this);
    column->setMinimumWidth(640);
    column->setMaximumWidth(760);
    outer->addStretch(1);
    outer->addWidget(column, 0, Qt::AlignVCenter);
    outer->addStretch(1);

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* icon = plainLabel(symbolGlyph("exclamationmark.triangle.fill"), 13, std::nullopt, column);
    QFont iconFont = icon->font();
    iconFont.setPixelSize(34); // fixed: the icon does not follow the text size
    icon->setFont(iconFont);
    setTextColor(icon, Palette::amberText(a));
    icon->setAccessibleName(QString());
    header->addWidget(icon, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    m_headline = plainLabel("", 17, QFont::DemiBold, column);
    m_headline->setObjectName("startup.headline");
    titles->addWidget(m_headline);
    auto* unchanged = plainLabel(
        localized("Nothing on your Mac was changed.", "Start-up failure: nothing was changed"), 13,
        std::nullopt, column);
    setTextColor(unchanged, Palette::secondaryText(a));
    titles->addWidget(unchanged);
    header->addLayout(titles, 1);
    layout->addLayout(header);

    m_explanation = plainLabel("", 13, std::nullopt, column);
    m_explanation->setWordWrap(true);
    layout->addWidget(m_explanation);

    auto* box = new QGroupBox(column);
    auto* boxLayout = new QVBoxLayout(box);
    m_details = plainLabel("", 10, std::nullopt, box);
    m_details->setObjectName("startup.error");
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(TextScale::pointSize(10, TextScale::shared().factor()));
    m_details->setFont(mono);
    m_details->setWordWrap(true);
    m_details->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    boxLayout->addWidget(m_details);
    layout->addWidget(box);

    m_actionErrorLabel = plainLabel("", 12, std::nullopt, column);
    m_actionErrorLabel->setObjectName("startup.actionError");
    m_actionErrorLabel->setWordWrap(true);
    setTextColor(m_actionErrorLabel, Palette::amberText(a));
    layout->addWidget(m_actionErrorLabel);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* retry = new QPushButton(buttonText(localized("Try Again", "Start-up failure button")), column);
    retry->setObjectName("startup.retry");
    retry->setDefault(true);
    retry->setAutoDefault(true);
    connect(retry, &QPushButton::clicked, this, [this] {
        if (m_actions.retry)
            m_actions.retry();
    });
    row->addWidget(retry);
    m_moveAside =
        new QPushButton(buttonText(localized("Start Fresh…", "Start-up failure button: move the damaged "
                                                     "history aside")),
                        column);
    m_moveAside->setObjectName("startup.moveAside");
    m_moveAside->setAutoDefault(false);
    connect(m_moveAside, &QPushButton::clicked, this, [this] { confirmMoveAside(); });
    row->addWidget(m_moveAside);
    m_reveal = new QPushButton(buttonText(localized("Show in Finder", "Start-up failure button: show the "
                                                              "history file in the file manager")),
                               column);
    m_reveal->setObjectName("startup.reveal");
    m_reveal->setAutoDefault(false);
    connect(m_reveal, &QPushButton::clicked, this, [this] {
        if (!m_error || !m_error->location || !m_actions.reveal)
            return;
        QPointer<StartupFailureView> self(this);
        m_actions.reveal(*m_error->location, [self](bool shown) {
            if (!self || shown)
                return;
            self->m_actionError = localized(
                "No file manager answered, so Korvane couldn't show the history file.",
                "Start-up failure: the file manager could not be asked to show the history");
            self->refresh();
        });
    });
    row->addWidget(m_reveal);
    m_copy = new QPushButton(column);
    m_copy->setObjectName("startup.copyDetails");
    m_copy->setAutoDefault(false);
    connect(m_copy, &QPushButton::clicked, this, [this] { copyDetails(); });
    row->addWidget(m_copy);
    row->addStretch(1);
    auto* demo =
        new QPushButton(buttonText(localized("Open Demo Mode", "Start-up failure button")), column);
    demo->setObjectName("startup.demoMode");
    demo->setAutoDefault(false);
    connect(demo, &QPushButton::clicked, this, [this] {
        if (m_actions.openDemoMode)
            m_actions.openDemoMode();
    });
    row->addWidget(demo);
    auto* quit = new QPushButton(buttonText(localized("Quit", "Start-up failure button")), column);
    quit->setObjectName("startup.quit");
    quit->setAutoDefault(false);
    connect(quit, &QPushButton::clicked, this, [this] {
        if (m_actions.quit)
            m_actions.quit();
        else
            QCoreApplication::quit();
    });
    row->addWidget(quit);
    layout->addLayout(row);

    refresh();
}

void StartupFailureView::setError(const std::optional<StartupError>& error)
{
    m_error = error;
    refresh();
}

void StartupFailureView::refresh()
{
    const auto p = StartupFailurePresentation::make(m_error, m_facts.home);
    m_headline->setText(qt(p.headline));
    m_explanation->setText(qt(p.explanation));
    m_details->setText(qt(p.details));
    m_moveAside->setVisible(p.offersMoveAside);
    m_reveal->setVisible(p.offersMoveAside);
    m_copy->setText(m_copied ? qt(localized("Copied", "Start-up failure: the details were copied"))
                             : qt(localized("Copy Details", "Start-up failure button")));
    m_actionErrorLabel->setVisible(m_actionError.has_value());
    m_actionErrorLabel->setText(qt(m_actionError.value_or(std::string())));
}

void StartupFailureView::copyDetails()
{
    const std::string text = StartupFailurePresentation::copyText(
        m_error, m_facts.version, m_facts.build, m_facts.systemName, m_facts.home);
    if (m_actions.copy)
        m_actions.copy(text);
    else if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(qt(text));
    }
    m_copied = true;
    refresh();
}

void StartupFailureView::confirmMoveAside()
{
    QMessageBox box(QMessageBox::Warning,
                    qt(localized("Start with an empty history?", "Start-up failure confirmation")),
                    qt(localized("Start with an empty history?", "Start-up failure confirmation")),
                    QMessageBox::NoButton, this);
    box.setObjectName("startup.confirmMoveAside");
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(
        qt(localized("Korvane renames its history file to “history (damaged …).sqlite” in the same "
                     "folder — it is kept, not deleted — and creates a new, empty history. Earlier "
                     "scans and cleanup history won't be shown.",
                     "Start-up failure confirmation message")));
    QPushButton* move = box.addButton(
        qt(localized("Move Aside and Start Fresh", "Start-up failure confirmation button")),
        QMessageBox::AcceptRole);
    box.addButton(qt(localized("Cancel", "Start-up failure confirmation button")),
                  QMessageBox::RejectRole);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
    if (box.clickedButton() == move)
        moveAside();
}

void StartupFailureView::moveAside()
{
    if (!m_actions.moveAside)
        return;
    // A successful move starts the services again, which may replace this
    // view: touch nothing of it afterwards.
    auto result = m_actions.moveAside();
    if (!result) {
        m_actionError = StartupFailurePresentation::moveAsideFailure(result.error());
        refresh();
    }
}

StartupFailureView::Facts StartupFailureView::liveFacts()
{
    Facts facts;
    facts.home = QDir::homePath().toStdString();
    // The version and the build apart: the details join them as "1.4 (39)".
    const BundleInfo& bundle = BundleInfo::main();
    facts.version = bundle.text("CFBundleShortVersionString");
    facts.build = bundle.text("CFBundleVersion");
    facts.systemName = QSysInfo::prettyProductName().toStdString();
    return facts;
}

} // namespace korvane::app
