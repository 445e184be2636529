#include "window/SidebarFooter.h"

#include "components/Components.h"
#include "components/QtText.h"
#include "support/Localized.h"
#include "window/SidebarPresentation.h"
#include "window/SymbolTitle.h"

#include <QFrame>
#include <QGridLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

QPushButton* footerButton(const std::string& symbol, const std::string& title,
                          const char* identifier, QWidget* parent)
{
    auto* button = new QPushButton(buttonText(withSymbol(symbol, title)), parent);
    button->setObjectName(identifier);
    button->setFlat(true);
    button->setStyleSheet("text-align: left; padding: 2px 0px;");
    button->setFont(TextScale::font(12));
    button->setAccessibleName(qt(title));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

SidebarFooter::SidebarFooter(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("sidebar.footer");
    const Appearance a = currentAppearance();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);

    m_usage = new QWidget(this);
    m_usage->setObjectName("sidebar.diskUsage");
    auto* usage = new QVBoxLayout(m_usage);
    usage->setContentsMargins(0, 0, 0, 0);
    usage->setSpacing(6);
    m_diskLine = new QGridLayout;
    m_diskLine->setContentsMargins(0, 0, 0, 0);
    m_diskLine->setHorizontalSpacing(4);
    m_diskLine->setVerticalSpacing(2);
    m_name = plainLabel("", 10, QFont::Medium, m_usage);
    m_name->setObjectName("sidebar.volumeName");
    m_free = plainLabel("", 10, std::nullopt, m_usage);
    m_free->setObjectName("sidebar.freeSpace");
    setTextColor(m_free, Palette::secondaryText(a));
    usage->addLayout(m_diskLine);
    m_bar = new QProgressBar(m_usage);
    m_bar->setObjectName("sidebar.usage");
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    m_bar->setAccessibleName(qt(localized("Startup disk used", "Sidebar: the disk usage bar")));
    usage->addWidget(m_bar);
    column->addWidget(m_usage);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    divider->setStyleSheet(
        QString("background: %1; border: none;").arg(Palette::cardBorder(a).name(QColor::HexArgb)));
    column->addWidget(divider);

    auto* privacy = footerButton("hand.raised", localized("Privacy & Access", "Sidebar button"),
                                 "sidebar.privacyAccess", this);
    connect(privacy, &QPushButton::clicked, this, [this] {
        if (onPrivacyAccess)
            onPrivacyAccess();
    });
    column->addWidget(privacy);
    auto* settings = footerButton("gearshape", localized("Settings", "Sidebar button"),
                                  "sidebar.settings", this);
    connect(settings, &QPushButton::clicked, this, [this] {
        if (onSettings)
            onSettings();
    });
    column->addWidget(settings);

    m_demo = plainLabel(withSymbol("play.rectangle", localized("Demo Mode · sample data",
                                                               "Sidebar badge in Demo Mode")),
                        10, QFont::Medium, this);
    m_demo->setObjectName("sidebar.demoBadge");
    setTextColor(m_demo, Palette::secondaryText(a));
    m_demo->hide();
    column->addWidget(m_demo);

    m_usage->hide();
    arrangeDiskLine();
    connect(&TextScale::shared(), &TextScale::factorChanged, this, [this] { applyFonts(); });
}

void SidebarFooter::applyFonts()
{
    m_name->setFont(TextScale::font(10, QFont::Medium));
    m_free->setFont(TextScale::font(10));
    m_demo->setFont(TextScale::font(10, QFont::Medium));
    for (auto* button : findChildren<QPushButton*>())
        button->setFont(TextScale::font(12));
    arrangeDiskLine();
}

void SidebarFooter::setVolume(const std::optional<VolumeStats>& volume, FreeSpaceStyle style)
{
    m_usage->setVisible(volume.has_value());
    if (!volume)
        return;
    m_name->setText(qt(volume->name));
    m_free->setText(qt(bigFreeSpaceText(volume, style)));
    m_free->setToolTip(qt(freeSpaceSubline(volume, style).value_or(std::string())));
    m_free->setAccessibleName(qt(freeSpaceAccessibilityText(volume, style)));
    const double fraction = footerUsedFraction(*volume);
    m_bar->setValue(static_cast<int>(fraction * 1000));
    m_bar->setAccessibleDescription(qt(
        localized("%lld percent", "Sidebar: how full the disk is", {footerUsedPercent(fraction)})));
    QPalette palette = m_bar->palette();
    palette.setColor(QPalette::Highlight, footerUsesAmber(fraction)
                                              ? Palette::amber(currentAppearance())
                                              : Palette::statusBlue());
    m_bar->setPalette(palette);
    m_bar->setProperty("amber", footerUsesAmber(fraction));
    arrangeDiskLine();
}

void SidebarFooter::setDemo(bool isDemo)
{
    m_demo->setVisible(isDemo);
}

void SidebarFooter::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrangeDiskLine();
}

void SidebarFooter::arrangeDiskLine()
{
    // Side by side when both texts and the 4-px gap fit the width, else stacked.
    const int available = width() - 32;
    const bool stacked =
        width() > 0 && m_name->sizeHint().width() + 4 + m_free->sizeHint().width() > available;
    if (stacked == m_stacked && m_diskLine->count() == 2)
        return;
    m_stacked = stacked;
    m_diskLine->removeWidget(m_name);
    m_diskLine->removeWidget(m_free);
    m_diskLine->addWidget(m_name, 0, 0, Qt::AlignLeft | Qt::AlignBaseline);
    if (stacked)
        m_diskLine->addWidget(m_free, 1, 0, Qt::AlignLeft);
    else
        m_diskLine->addWidget(m_free, 0, 1, Qt::AlignRight | Qt::AlignBaseline);
    m_diskLine->setColumnStretch(0, stacked ? 1 : 0);
    m_diskLine->setColumnStretch(1, stacked ? 0 : 1);
}

} // namespace korvane::app
