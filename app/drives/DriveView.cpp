#include "drives/DriveView.h"

#include "components/Components.h"
#include "components/TextScale.h"
#include "components/Theme.h"
#include "map/MapModel.h"
#include "map/StorageMapView.h"
#include "model/AppModel.h"
#include "model/DrivesModel.h"
#include "model/StorageToolsModel.h"
#include "system/SystemSettingsLink.h"
#include "support/Clock.h"
#include "trends/TrendsGlyphs.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

namespace dp = DrivePresentation;



} // namespace

MapModel& driveMap(AppModel& model, const std::string& driveID)
{
    DrivesModel& drives = model.drives();
    const QString name = DrivesModel::mapObjectName(driveID);
    if (auto* map = drives.findChild<MapModel*>(name, Qt::FindDirectChildrenOnly))
        return *map;
    auto* map = new MapModel(driveID, &drives);
    map->setObjectName(name);
    return *map;
}

DriveView::DriveView(AppModel& model, std::string driveID, QWidget* parent)
    : QWidget(parent), m_model(model), m_driveID(std::move(driveID))
{
    setObjectName("drive.page");
    build();
    DrivesModel& drives = m_model.drives();
    for (auto changed : {&DrivesModel::connectedDrivesChanged, &DrivesModel::knownDrivesChanged,
                         &DrivesModel::includedDrivesChanged, &DrivesModel::scansChanged,
                         &DrivesModel::measuringChanged, &DrivesModel::problemsChanged,
                         &DrivesModel::applicationsChanged, &DrivesModel::watchersChanged})
        connect(&drives, changed, this, [this] { refresh(); });
    m_clock = new QTimer(this);
    m_clock->setInterval(std::chrono::seconds(30));
    connect(m_clock, &QTimer::timeout, this, [this] { refresh(); });
    refresh();
    // The applications on the drive, listed once per drive.
    drives.loadApplications(m_driveID);
}

void DriveView::build()
{
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
    m_notFound = makeTrendsEmptyState("externaldrive", dp::notFoundTitle(), {});
    m_outer->addWidget(m_notFound);
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(8);
    m_outer->addWidget(m_content);
    m_outer->addStretch(1);

    // Header. Rows are widgets of their own: widgets of a nested layout
    // added to a page already on screen would stay hidden.
    auto* headerRow = new QWidget(m_content);
    auto* header = new QHBoxLayout(headerRow);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(12);
    m_name = plainLabel({}, 15, QFont::DemiBold);
    m_name->setObjectName("drive.name");
    header->addWidget(m_name, 0, Qt::AlignBaseline);
    m_size = secondaryLabel({}, 12);
    m_size->setWordWrap(false);
    m_size->setObjectName("drive.size");
    header->addWidget(m_size, 0, Qt::AlignBaseline);
    header->addStretch(1);
    m_checking = secondaryLabel(dp::checkingText(), 12);
    m_checking->setObjectName("drive.checking");
    header->addWidget(m_checking);
    m_checkNow = new QPushButton(QString::fromStdString(dp::checkNowTitle()));
    m_checkNow->setObjectName("drive.checkNow");
    connect(m_checkNow, &QPushButton::clicked, this, [this] { checkNow(); });
    header->addWidget(m_checkNow);
    column->addWidget(headerRow);

    m_usage = new QProgressBar;
    m_usage->setObjectName("drive.usage");
    m_usage->setRange(0, 1000);
    m_usage->setTextVisible(false);
    m_usage->setFixedHeight(8);
    column->addWidget(m_usage);

    m_status = secondaryLabel({}, 12);
    m_status->setObjectName("drive.status");
    column->addWidget(m_status);
    m_problemSlot = new QVBoxLayout;
    m_problemSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_problemSlot);
    m_changes = new QWidget;
    m_changes->setObjectName("drive.changes");
    auto* changes = new QVBoxLayout(m_changes);
    changes->setContentsMargins(0, 0, 0, 0);
    changes->setSpacing(2);
    column->addWidget(m_changes);
    m_watching = secondaryLabel({}, 12);
    m_watching->setObjectName("drive.watching");
    column->addWidget(m_watching);

    // Last measurement and tools.
    auto* toolsRow = new QWidget;
    auto* tools = new QHBoxLayout(toolsRow);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(12);
    m_lastChecked = secondaryLabel({}, 10);
    m_lastChecked->setWordWrap(false);
    m_lastChecked->setObjectName("drive.lastChecked");
    tools->addWidget(m_lastChecked, 0, Qt::AlignVCenter);
    tools->addStretch(1);
    m_largest = new QPushButton(QString::fromStdString(dp::largestFilesTitle()));
    m_largest->setObjectName("drive.largestFiles");
    connect(m_largest, &QPushButton::clicked, this, [this] { openLargestFiles(); });
    m_duplicates = new QPushButton(QString::fromStdString(dp::duplicatesTitle()));
    m_duplicates->setObjectName("drive.duplicates");
    connect(m_duplicates, &QPushButton::clicked, this, [this] { openDuplicates(); });
    tools->addWidget(m_largest);
    tools->addWidget(m_duplicates);
    column->addWidget(toolsRow);

    m_applications = secondaryLabel({}, 12);
    m_applications->setObjectName("drive.applications");
    column->addWidget(m_applications);
}

void DriveView::refresh()
{
    DrivesModel& drives = m_model.drives();
    Shown wanted;
    const std::optional<KnownDrive> known = drives.knownDrive(m_driveID);
    if (known) {
        if (!m_map) {
            m_map = &driveMap(m_model, m_driveID);
            // The change lines follow the map's period.
            connect(m_map, &MapModel::changed, this, [this, period = m_map->period()]() mutable {
                if (m_map && m_map->period() != period) {
                    period = m_map->period();
                    refresh();
                }
            });
        }
        std::optional<Drive> connected;
        for (const Drive& drive : drives.connectedDrives()) {
            if (drive.id == m_driveID) {
                connected = drive;
                break;
            }
        }
        const std::shared_ptr<const DiskMap> map = m_map->currentDiskMap(m_model);
        dp::Input input;
        input.drive = known->drive;
        input.status = drives.status(m_driveID);
        input.included = drives.includedDriveIDs().contains(m_driveID);
        if (const auto scans = drives.scans().find(m_driveID); scans != drives.scans().end())
            input.scans = scans->second;
        input.map = map.get();
        input.now = m_model.services().now ? m_model.services().now() : SystemClock().now();
        input.watch = drives.watchMode(m_driveID);
        wanted.page = dp::page(input);
        wanted.controls =
            dp::controls(drives.measuring().contains(m_driveID), connected, input.included);
        wanted.symbol = known->drive.kind == Drive::Kind::timeMachine ? "clock.arrow.circlepath"
                                                                      : "externaldrive";
        if (const auto problem = drives.problems().find(m_driveID);
            problem != drives.problems().end())
            wanted.problem = problem->second;
        if (const auto applications = drives.applications().find(m_driveID);
            applications != drives.applications().end())
            wanted.applications = dp::applicationsText(applications->second);
        // Within the hour after a check the page tells the minutes.
        const bool recent = !input.scans.empty() &&
                            dp::recentCheckText(input.scans.back().date, input.now).has_value();
        if (recent != m_clock->isActive())
            recent ? m_clock->start() : m_clock->stop();
    }
    if (wanted == m_shown)
        return;
    m_page = wanted.page;
    apply(wanted);
    m_shown = std::move(wanted);
}

void DriveView::apply(const Shown& shown)
{
    m_notFound->setVisible(!shown.page);
    m_content->setVisible(shown.page.has_value());
    if (!shown.page) {
        // At once: the drives model lets go of the drive's map model too.
        delete m_mapView.data();
        return;
    }
    const dp::Page& page = *shown.page;
    m_name->setText(QString::fromStdString(symbolGlyph(shown.symbol) + "  " + page.name));
    m_name->setAccessibleName(QString::fromStdString(page.name));
    m_size->setText(QString::fromStdString(page.size));
    m_checking->setVisible(shown.controls.header == dp::HeaderControl::checking);
    m_checkNow->setVisible(shown.controls.header == dp::HeaderControl::checkNow);

    m_usage->setValue(static_cast<int>(std::clamp(page.usedFraction, 0.0, 1.0) * 1000));
    const QColor tint = dp::usageIsHigh(page.usedFraction) ? Palette::amber(currentAppearance())
                                                          : Palette::accentText(currentAppearance());
    QColor track = Palette::secondaryText(currentAppearance());
    track.setAlphaF(0.2f);
    m_usage->setStyleSheet(QStringLiteral("QProgressBar{border:none;border-radius:4px;background:%1}"
                                          "QProgressBar::chunk{border-radius:4px;background:%2}")
                               .arg(track.name(QColor::HexArgb), tint.name()));
    m_usage->setAccessibleName(QString::fromStdString(dp::usageLabel(page.name)));
    m_usage->setAccessibleDescription(QString::fromStdString(dp::usageValue(page.usedFraction)));

    m_status->setVisible(page.status.has_value());
    m_status->setText(QString::fromStdString(page.status.value_or("")));
    if (!m_shown || m_shown->problem != shown.problem) {
        clearLayout(m_problemSlot);
        if (shown.problem) {
            auto* notice = new InlineNotice(InlineNotice::Style::attention, dp::problemTitle(),
                                            *shown.problem, dp::problemAction(), [this] {
                                                m_model.openSettingsLink(
                                                    SystemSettingsLink::filesAndFolders);
                                            });
            notice->setObjectName("drive.problem");
            m_problemSlot->addWidget(notice);
        }
    }
    if (!m_shown || !m_shown->page || m_shown->page->changes != page.changes ||
        m_shown->page->noChanges != page.noChanges) {
        clearLayout(m_changes->layout());
        for (const std::string& line : page.changes)
            m_changes->layout()->addWidget(plainLabel(line, 13));
        if (page.noChanges)
            m_changes->layout()->addWidget(secondaryLabel(*page.noChanges, 13));
    }
    m_changes->setVisible(!page.changes.empty() || page.noChanges);
    m_watching->setVisible(page.watching.has_value());
    m_watching->setText(QString::fromStdString(page.watching.value_or("")));
    m_lastChecked->setVisible(page.lastChecked.has_value());
    m_lastChecked->setText(QString::fromStdString(page.lastChecked.value_or("")));
    m_largest->setVisible(shown.controls.showsTools);
    m_duplicates->setVisible(shown.controls.showsTools);
    m_applications->setVisible(shown.applications.has_value());
    m_applications->setText(QString::fromStdString(shown.applications.value_or("")));

    // The map, made once and kept while the page shows it.
    if (page.hasMap && !m_mapView) {
        m_mapView = makeStorageMapView(m_model, *m_map);
        m_outer->insertWidget(2, m_mapView, 1);
        m_outer->setStretch(3, 0);
    } else if (!page.hasMap && m_mapView) {
        delete m_mapView.data();
        m_outer->setStretch(2, 1);
    }
}

void DriveView::checkNow()
{
    DrivesModel& drives = m_model.drives();
    for (const Drive& drive : drives.connectedDrives()) {
        if (drive.id == m_driveID) {
            drives.measure(drive);
            return;
        }
    }
}

void DriveView::openLargestFiles()
{
    openTool(true);
}

void DriveView::openDuplicates()
{
    openTool(false);
}

void DriveView::openTool(bool largestFiles)
{
    std::optional<Drive> connected;
    for (const Drive& drive : m_model.drives().connectedDrives()) {
        if (drive.id == m_driveID) {
            connected = drive;
            break;
        }
    }
    if (!connected)
        return;
    const StorageToolSection section =
        largestFiles ? StorageToolSection::largestFiles : StorageToolSection::duplicates;
    StorageToolsModel& tools = m_model.storageTools();
    tools.selectTool(section);
    // The Explore page replaces this one: nothing of this page is used below.
    AppModel& model = m_model;
    const std::string folder = connected->mountPath;
    model.setSelection(SidebarItem::explore);
    model.setPath({});
    if (tools.selection() != section)
        tools.setSelection(section);
    if (largestFiles)
        tools.findLargestFiles({folder});
    else
        tools.findDuplicates({folder});
}

} // namespace korvane::app
