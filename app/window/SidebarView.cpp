#include "window/SidebarView.h"

#include "components/Components.h"
#include "components/QtText.h"
#include "support/Localized.h"
#include "window/MenuBarIcon.h"
#include "window/SidebarFooter.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

constexpr int tagRole = Qt::UserRole + 1;

QWidget* headerRow()
{
    auto* row = new QWidget;
    row->setObjectName("sidebar.header");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(8);
    auto* icon = new QLabel(row);
    QPixmap mark(48, 48);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    paintKorvaneMark(painter, QRectF(0, 0, 48, 48), Palette::statusBlue());
    painter.end();
    mark.setDevicePixelRatio(2);
    icon->setPixmap(mark);
    icon->setFixedSize(24, 24);
    layout->addWidget(icon);
    // The product's name is not translated.
    layout->addWidget(plainLabel("Korvane", 13, QFont::Bold, row));
    layout->addStretch(1);
    row->setAccessibleName("Korvane");
    return row;
}

QWidget* entryRow(const SidebarRowSpec& spec)
{
    auto* row = new QWidget;
    row->setObjectName(qt(spec.identifier));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 5, 8, 5);
    layout->setSpacing(8);
    auto* icon = plainLabel(symbolGlyph(spec.symbol), 13, std::nullopt, row);
    icon->setFixedWidth(18);
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* title = plainLabel(spec.title, 13, std::nullopt, row);
    title->setWordWrap(true);
    title->setObjectName("sidebar.rowTitle");
    layout->addWidget(title, 1);
    row->setAccessibleName(qt(spec.title));
    return row;
}

QWidget* driveRow(const SidebarView::DriveRow& drive)
{
    const Appearance a = currentAppearance();
    const auto subtitle = driveRowSubtitle(drive.kind, drive.connected);
    auto* row = new QWidget;
    row->setObjectName("sidebar.drive");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 4, 8, 4);
    layout->setSpacing(8);
    auto* icon = plainLabel(symbolGlyph(driveRowSymbol(drive.kind)), 13, std::nullopt, row);
    icon->setFixedWidth(18);
    icon->setAlignment(Qt::AlignCenter);
    QColor iconColor = Palette::primaryText(a);
    if (driveRowIconDimmed(drive.kind, drive.connected))
        iconColor.setAlphaF(0.6);
    setTextColor(icon, iconColor);
    icon->setProperty("dimmed", driveRowIconDimmed(drive.kind, drive.connected));
    icon->setObjectName("sidebar.driveIcon");
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* name = plainLabel(drive.name, 13, std::nullopt, row);
    name->setWordWrap(false);
    texts->addWidget(name);
    if (subtitle) {
        auto* sub = plainLabel(*subtitle, 10, std::nullopt, row);
        sub->setObjectName("sidebar.driveSubtitle");
        setTextColor(sub, Palette::secondaryText(a));
        texts->addWidget(sub);
    }
    layout->addLayout(texts, 1);
    row->setAccessibleName(qt(driveRowAccessibilityLabel(drive.name, subtitle)));
    return row;
}

} // namespace

SidebarView::SidebarView(QWidget* parent)
    : QWidget(parent)
    , m_list(new QListWidget(this))
    , m_footer(new SidebarFooter(this))
{
    setObjectName("sidebar");
    m_list->setObjectName("sidebar.list");
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setAttribute(Qt::WA_MacShowFocusRect, false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_list, 1);
    column->addWidget(m_footer);

    connect(m_list, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current, QListWidgetItem*) {
                if (m_updating)
                    return;
                std::optional<std::string> tag;
                if (current && current->data(tagRole).isValid())
                    tag = current->data(tagRole).toString().toStdString();
                else if (!current)
                    tag = std::nullopt;
                else
                    return; // a header row is never a selection
                if (onPick)
                    onPick(sidebarPick(tag));
            });
    // A click on the row already selected picks it again: its page goes
    // back to its root.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (m_updating || !item || !item->data(tagRole).isValid() || item != m_list->currentItem())
            return;
        if (onPick)
            onPick(sidebarPick(item->data(tagRole).toString().toStdString()));
    });
    connect(&TextScale::shared(), &TextScale::factorChanged, this, [this] { rebuild(); });
    rebuild();
}

void SidebarView::rebuild()
{
    m_updating = true;
    m_list->clear();
    const auto addRow = [this](QWidget* widget, std::optional<std::string> tag) {
        auto* item = new QListWidgetItem(m_list);
        if (tag) {
            item->setData(tagRole, qt(*tag));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        } else {
            item->setFlags(Qt::NoItemFlags);
        }
        item->setSizeHint(widget->sizeHint());
        m_list->setItemWidget(item, widget);
    };
    addRow(headerRow(), std::nullopt);
    for (const auto& spec : sidebarRows())
        addRow(entryRow(spec), spec.tag);
    if (!m_drives.empty()) {
        auto* header = plainLabel(localized("Drives", "Sidebar section: drives other than the "
                                                      "startup disk"),
                                  11, QFont::DemiBold);
        header->setObjectName("sidebar.drivesHeader");
        header->setContentsMargins(10, 10, 8, 2);
        setTextColor(header, Palette::secondaryText(currentAppearance()));
        addRow(header, std::nullopt);
        for (const auto& drive : m_drives)
            addRow(driveRow(drive), driveTag(drive.id));
    }
    m_updating = false;
    setSelectionTag(m_tag);
}

void SidebarView::setSelectionTag(const std::optional<std::string>& tag)
{
    m_tag = tag;
    m_updating = true;
    QListWidgetItem* match = nullptr;
    if (tag)
        for (int i = 0; i < m_list->count(); ++i)
            if (m_list->item(i)->data(tagRole).toString().toStdString() == *tag) {
                match = m_list->item(i);
                break;
            }
    if (match) {
        m_list->setCurrentItem(match);
    } else {
        // No row is highlighted, but the current row stays: a list without
        // one makes its first row current when it gets the keyboard, which
        // would pick that row and leave the page shown (Privacy & Access).
        m_list->clearSelection();
    }
    m_updating = false;
}

std::optional<std::string> SidebarView::selectionTag() const
{
    const auto selected = m_list->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    return selected.front()->data(tagRole).toString().toStdString();
}

void SidebarView::setDrives(const std::vector<DriveRow>& drives)
{
    if (drives == m_drives)
        return;
    m_drives = drives;
    rebuild();
}

} // namespace korvane::app
