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
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
    auto* content = new QWidget;
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(24, 16, 24, 16);
    m_content->setSpacing(8);
    m_outer->addWidget(content);
    m_outer->addStretch(1);

    DrivesModel& drives = m_model.drives();
    for (auto changed : {&DrivesModel::connectedDrivesChanged, &DrivesModel::knownDrivesChanged,
                         &DrivesModel::includedDrivesChanged, &DrivesModel::scansChanged,
                         &DrivesModel::measuringChanged, &DrivesModel::problemsChanged,
                         &DrivesModel::applicationsChanged, &DrivesModel::watchersChanged})
        connect(&drives, changed, this, [this] { refresh(); });
    refresh();
    // The applications on the drive, listed once per drive.
    drives.loadApplications(m_driveID);
}

void DriveView::refresh()
{
    DrivesModel& drives = m_model.drives();
    clearLayout(m_content);
    const std::optional<KnownDrive> known = drives.knownDrive(m_driveID);
    if (!known) {
        m_page.reset();
        // At once: the drives model lets go of the drive's map model too.
        delete m_mapView.data();
        m_content->addWidget(makeTrendsEmptyState("externaldrive", dp::notFoundTitle(), {}));
        return;
    }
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
    m_page = dp::page(input);
    const dp::Page& page = *m_page;
    const dp::Controls controls =
        dp::controls(drives.measuring().contains(m_driveID), connected, input.included);

    // Header.
    // Rows are widgets of their own: widgets of a nested layout added to a
    // page already on screen would stay hidden.
    auto* headerRow = new QWidget;
    auto* header = new QHBoxLayout(headerRow);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(12);
    const std::string symbol =
        known->drive.kind == Drive::Kind::timeMachine ? "clock.arrow.circlepath" : "externaldrive";
    QLabel* name = plainLabel(symbolGlyph(symbol) + "  " + page.name, 15, QFont::DemiBold);
    name->setObjectName("drive.name");
    name->setAccessibleName(QString::fromStdString(page.name));
    header->addWidget(name, 0, Qt::AlignBaseline);
    QLabel* size = secondaryLabel(page.size, 12);
    size->setWordWrap(false);
    size->setObjectName("drive.size");
    header->addWidget(size, 0, Qt::AlignBaseline);
    header->addStretch(1);
    if (controls.header == dp::HeaderControl::checking) {
        QLabel* checking = secondaryLabel(dp::checkingText(), 12);
        checking->setObjectName("drive.checking");
        header->addWidget(checking);
    } else if (controls.header == dp::HeaderControl::checkNow) {
        auto* check = new QPushButton(QString::fromStdString(dp::checkNowTitle()));
        check->setObjectName("drive.checkNow");
        connect(check, &QPushButton::clicked, this, [this] { checkNow(); });
        header->addWidget(check);
    }
    m_content->addWidget(headerRow);

    // Usage bar.
    auto* usage = new QProgressBar;
    usage->setObjectName("drive.usage");
    usage->setRange(0, 1000);
    usage->setValue(static_cast<int>(std::clamp(page.usedFraction, 0.0, 1.0) * 1000));
    usage->setTextVisible(false);
    usage->setFixedHeight(8);
    const QColor tint = dp::usageIsHigh(page.usedFraction) ? Palette::amber(currentAppearance())
                                                          : Palette::accentText(currentAppearance());
    QColor track = Palette::secondaryText(currentAppearance());
    track.setAlphaF(0.2f);
    usage->setStyleSheet(QStringLiteral("QProgressBar{border:none;border-radius:4px;background:%1}"
                                        "QProgressBar::chunk{border-radius:4px;background:%2}")
                             .arg(track.name(QColor::HexArgb), tint.name()));
    usage->setAccessibleName(QString::fromStdString(dp::usageLabel(page.name)));
    usage->setAccessibleDescription(QString::fromStdString(dp::usageValue(page.usedFraction)));
    m_content->addWidget(usage);

    if (page.status) {
        QLabel* status = secondaryLabel(*page.status, 12);
        status->setObjectName("drive.status");
        m_content->addWidget(status);
    }
    if (const auto problem = drives.problems().find(m_driveID); problem != drives.problems().end()) {
        auto* notice = new InlineNotice(InlineNotice::Style::attention, dp::problemTitle(),
                                        problem->second, dp::problemAction(), [this] {
                                            m_model.openSettingsLink(
                                                SystemSettingsLink::filesAndFolders);
                                        });
        notice->setObjectName("drive.problem");
        m_content->addWidget(notice);
    }
    if (!page.changes.empty() || page.noChanges) {
        auto* changes = new QWidget;
        changes->setObjectName("drive.changes");
        auto* column = new QVBoxLayout(changes);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        for (const std::string& line : page.changes)
            column->addWidget(plainLabel(line, 13));
        if (page.noChanges)
            column->addWidget(secondaryLabel(*page.noChanges, 13));
        m_content->addWidget(changes);
    }
    if (page.watching) {
        QLabel* watching = secondaryLabel(*page.watching, 12);
        watching->setObjectName("drive.watching");
        m_content->addWidget(watching);
    }

    // Last measurement and tools.
    auto* toolsRow = new QWidget;
    auto* tools = new QHBoxLayout(toolsRow);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(12);
    if (page.lastChecked) {
        QLabel* last = secondaryLabel(*page.lastChecked, 10);
        last->setWordWrap(false);
        last->setObjectName("drive.lastChecked");
        tools->addWidget(last, 0, Qt::AlignVCenter);
    }
    tools->addStretch(1);
    if (controls.showsTools) {
        auto* largest = new QPushButton(QString::fromStdString(dp::largestFilesTitle()));
        largest->setObjectName("drive.largestFiles");
        connect(largest, &QPushButton::clicked, this, [this] { openLargestFiles(); });
        auto* duplicates = new QPushButton(QString::fromStdString(dp::duplicatesTitle()));
        duplicates->setObjectName("drive.duplicates");
        connect(duplicates, &QPushButton::clicked, this, [this] { openDuplicates(); });
        tools->addWidget(largest);
        tools->addWidget(duplicates);
    }
    m_content->addWidget(toolsRow);

    if (const auto applications = drives.applications().find(m_driveID);
        applications != drives.applications().end()) {
        if (const auto text = dp::applicationsText(applications->second)) {
            QLabel* label = secondaryLabel(*text, 12);
            label->setObjectName("drive.applications");
            m_content->addWidget(label);
        }
    }

    // The map, made once and kept while the page shows it.
    if (page.hasMap && !m_mapView) {
        m_mapView = makeStorageMapView(m_model, *m_map);
        m_outer->insertWidget(1, m_mapView, 1);
        m_outer->setStretch(2, 0);
    } else if (!page.hasMap && m_mapView) {
        delete m_mapView.data();
        m_outer->setStretch(1, 1);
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
