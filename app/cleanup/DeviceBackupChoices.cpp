#include "cleanup/DeviceBackupChoices.h"

#include "cleanup/CleanupViewParts.h"
#include "cleanup/PlanPresentation.h"
#include "components/ComponentRules.h"
#include "components/Components.h"
#include "components/QtText.h"
#include "components/Theme.h"
#include "model/AppModel.h"
#include "records/DeviceBackupChoice.h"
#include "support/Localized.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane::app {

DeviceBackupChoices::DeviceBackupChoices(AppModel& model, PlanItem item, QWidget* parent)
    : QWidget(parent)
{
    setObjectName("plan.backups");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const std::vector<FindingItem> offered = PlanPresentation::orderedBackups(item);
    const std::set<std::string> newest = DeviceBackupChoice::newestBackupKeys(offered);
    std::set<std::string> chosen;
    for (const FindingItem& target : item.action.targets)
        chosen.insert(target.id());
    QPointer<AppModel> weak(&model);
    const std::string actionID = item.action.id;

    for (const FindingItem& backup : offered) {
        const std::string key = backup.id();
        const std::string name = PlanPresentation::backupDeviceName(backup);
        const std::string detail = PlanPresentation::backupDetailLine(backup, newest.contains(key));
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* box = new QCheckBox(this);
        box->setObjectName("plan.backup");
        box->setProperty("targetID", qt(key));
        box->setChecked(chosen.contains(key));
        box->setAccessibleName(qt(localized(
            "Remove the backup of %@", "Clean Up: spoken label of a backup's tick box", {name})));
        box->setAccessibleDescription(qt(detail));
        connect(box, &QCheckBox::toggled, this, [weak, key, actionID](bool on) {
            if (weak)
                weak->setTarget(key, on, actionID);
        });
        row->addWidget(box, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* nameLabel = plainLabel(name, 13, std::nullopt, this);
        nameLabel->setObjectName("plan.backupName");
        texts->addWidget(nameLabel);
        auto* detailLabel = makeSecondaryText(detail, 12, this);
        detailLabel->setObjectName("plan.backupDetail");
        texts->addWidget(detailLabel);
        row->addLayout(texts, 1);
        row->addSpacing(12);
        if (backup.status == MeasurementStatus::measured ||
            backup.status == MeasurementStatus::partial) {
            auto* size = new BytesText(backup.allocatedBytes, false, this);
            size->setObjectName("plan.backupBytes");
            size->setFont(TextScale::font(12));
            setTextColor(size, Palette::secondaryText(currentAppearance()));
            row->addWidget(size, 0, Qt::AlignTop);
        }
        auto* reveal = new QToolButton(this);
        reveal->setAutoRaise(true);
        reveal->setText(qt(symbolGlyph("arrow.right.circle")));
        const QString revealTitle = qt(localized("Reveal in Finder", "Shows a file in Finder"));
        reveal->setToolTip(revealTitle);
        reveal->setAccessibleName(revealTitle);
        const std::string url = backup.url;
        connect(reveal, &QToolButton::clicked, this, [weak, url] {
            if (weak)
                weak->revealInFinder(url);
        });
        row->addWidget(reveal, 0, Qt::AlignTop);
        column->addLayout(row);
    }
}

void DeviceBackupChoices::update(const PlanItem& item)
{
    std::set<std::string> chosen;
    for (const FindingItem& target : item.action.targets)
        chosen.insert(target.id());
    for (QCheckBox* box : findChildren<QCheckBox*>("plan.backup")) {
        const QSignalBlocker quiet(box);
        box->setChecked(chosen.contains(box->property("targetID").toString().toStdString()));
    }
}

} // namespace korvane::app
