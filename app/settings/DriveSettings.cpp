/*
 * Draws the Drives page from ready-made rows and reports clicks through two callbacks. show()
 * hands present() a closure that runs build(), which creates the section and one line per row from
 * scratch. What a row says or offers is already settled in its fields; here the flags only decide
 * which controls exist. A click changes no state in this class: it passes the drive's id to
 * m_actions, and the outcome appears when show() is called with new rows.
 */
#include "settings/DriveSettings.h"

#include "support/Localized.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::app {

DriveSettings::DriveSettings(Actions actions, QWidget* parent)
    : SettingsForm(parent)
    , m_actions(std::move(actions))
{
    setObjectName("settings.drivesTab");
}

void DriveSettings::show(const std::vector<DriveSettingsPresentation::Row>& rows, bool now)
{
    // The rows are captured by value because present() may run the closure after show() has
    // returned, when the caller's vector may be gone.
    present([this, rows](QVBoxLayout* column) { build(column, rows); }, now);
}

void DriveSettings::build(QVBoxLayout* column,
                          const std::vector<DriveSettingsPresentation::Row>& rows)
{
    using namespace DriveSettingsPresentation;
    const Appearance a = currentAppearance();
    auto* drives = section(header(), footer());
    drives->setObjectName("settings.drives");
    if (rows.empty()) {
        auto* none = plainLabel(emptyText(), 13);
        none->setObjectName("drives.empty");
        none->setWordWrap(true);
        setTextColor(none, Palette::secondaryText(a));
        drives->addRow(singleRow(none));
    }
    for (const Row& row : rows) {
        auto* line = new QWidget;
        line->setObjectName("drives.row");
        auto* outer = new QHBoxLayout(line);
        outer->setContentsMargins(16, 8, 16, 8);
        outer->setSpacing(12);
        auto* icon = plainLabel(symbolGlyph(row.symbol), 13);
        icon->setFixedWidth(18);
        icon->setAccessibleName({});
        setTextColor(icon, Palette::secondaryText(a));
        outer->addWidget(icon, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = plainLabel(row.name, 13);
        name->setObjectName("drives.name");
        texts->addWidget(name);
        auto* detail = plainLabel(row.detail, 10);
        detail->setObjectName("drives.detail");
        detail->setWordWrap(true);
        setTextColor(detail, Palette::secondaryText(a));
        texts->addWidget(detail);
        // Only the text column stretches, which keeps Forget and the switch at the trailing edge.
        outer->addLayout(texts, 1);
        if (row.showsForget) {
            auto* forget = new QPushButton(
                qt(localized("Forget", "Forget an unplugged drive and its history")));
            forget->setObjectName("drives.forget");
            forget->setToolTip(qt(localized(
                "Removes this drive and its history from Korvane. Nothing on the drive changes.",
                "Forget button help")));
            // The id is copied because row refers into a vector that need not outlive build(),
            // while the button does. An unset action is tested for at click time and makes the
            // click do nothing.
            connect(forget, &QPushButton::clicked, this, [this, id = row.id] {
                if (m_actions.forget)
                    m_actions.forget(id);
            });
            outer->addWidget(forget, 0, Qt::AlignVCenter);
        }
        if (row.showsSwitch) {
            // The switch has no visible label, as the drive's name stands beside it; switchLabel,
            // such as "Include Photos", names it for assistive technology.
            QCheckBox* include = switchControl({}, row.isIncluded, "drives.include",
                                               [this, id = row.id](bool on) {
                                                   if (m_actions.setIncluded)
                                                       m_actions.setIncluded(id, on);
                                               });
            include->setAccessibleName(qt(row.switchLabel));
            outer->addWidget(include, 0, Qt::AlignVCenter);
        }
        drives->addRow(line, 46);
    }
    column->addWidget(drives);
}

} // namespace korvane::app
