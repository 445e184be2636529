#include "drives/DrivesScreenshots.h"

#include "components/ScreenPictures.h"
#include "drives/DriveView.h"
#include "drives/GamesModelPages.h"
#include "model/AppModel.h"
#include "model/DrivesModel.h"
#include "services/AppServices.h"
#include "window/DetailPages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace korvane::app {

namespace {

void writeFile(const std::string& path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return;
    const QByteArray block(64 * 1024, 'd');
    for (qint64 written = 0; written < bytes; written += block.size())
        file.write(block.constData(), std::min<qint64>(block.size(), bytes - written));
}

} // namespace

std::expected<void, std::string> writeDrivesScreenshots(AppModel& model, ScreenPictures& pictures,
                                                        const std::string& tag)
{
    std::string failure;
    const auto picture = [&](const DetailPage& page, const std::string& name, int height) {
        std::unique_ptr<QWidget> widget(makeDetailPage(model, page));
        widget->resize(900, height);
        widget->show();
        pictures.settle(400);
        if (auto taken = pictures.take(*widget, tag + "-" + name); !taken)
            failure = taken.error();
    };
    const std::vector<KnownDrive> drives = model.drives().sidebarDrives();
    if (drives.empty())
        return std::unexpected(std::string("no drive in the sidebar"));
    picture(DetailPage{DetailPageKind::drive, drives.front().id()}, "drive", 1000);

    if (const auto games = gamesPage(model); games && !games->sections.empty()) {
        picture(DetailPage{DetailPageKind::games}, "games", 1300);
        for (const auto& section : games->sections) {
            const auto line = std::ranges::find_if(section.lines, [&](const auto& each) {
                const auto game = gamePage(model, each.id);
                return game && game->points.size() >= 2;
            });
            if (line != section.lines.end()) {
                picture(DetailPage{DetailPageKind::game, line->id}, "game", 800);
                break;
            }
        }
    }
    if (!failure.empty())
        return std::unexpected(failure);
    return {};
}

FixtureDrive::FixtureDrive()
{
    char pattern[] = "/tmp/korvane-drive-XXXXXX";
    if (!::mkdtemp(pattern))
        return;
    m_root = pattern;
    m_path = m_root + "/Field Recorder";
    QDir().mkpath(QString::fromStdString(m_path));
    m_mounted = ::geteuid() == 0 &&
                ::mount("korvane-fixture", m_path.c_str(), "tmpfs", 0, "size=512m") == 0;
    constexpr qint64 MB = 1'000'000;
    writeFile(m_path + "/Footage/day-1.mov", 60 * MB);
    writeFile(m_path + "/Footage/day-2.mov", 45 * MB);
    writeFile(m_path + "/Audio/interview.wav", 30 * MB);
    writeFile(m_path + "/Documents/release.pdf", 2 * MB);
}

FixtureDrive::~FixtureDrive()
{
    if (m_mounted)
        (void)::umount2(m_path.c_str(), MNT_DETACH);
    if (!m_root.empty())
        QDir(QString::fromStdString(m_root)).removeRecursively();
}

decltype(AppController::Environment::makeServices) FixtureDrive::makeServices() const
{
    const std::string path = m_path;
    return [path](const LaunchOptions& options, std::shared_ptr<PermissionProviding> permissions)
               -> std::expected<AppServices, StartupError> {
        auto services = AppServices::make(options, std::move(permissions));
        if (!services || services->isDemo || path.empty())
            return services;
        auto listed = services->drives.connected;
        services->drives.connected = [listed, path] {
            std::vector<Drive> drives = listed ? listed() : std::vector<Drive>{};
            Drive drive;
            drive.id = "path:" + path;
            drive.name = "Field Recorder";
            drive.mountPath = path;
            struct statvfs figures {};
            if (::statvfs(path.c_str(), &figures) == 0) {
                drive.totalBytes = static_cast<std::int64_t>(figures.f_blocks) *
                                   static_cast<std::int64_t>(figures.f_frsize);
                drive.availableBytes = static_cast<std::int64_t>(figures.f_bavail) *
                                       static_cast<std::int64_t>(figures.f_frsize);
            }
            drives.push_back(drive);
            return drives;
        };
        return services;
    };
}

void FixtureDrive::prepare(AppModel& model)
{
    DrivesModel& drives = model.drives();
    ScreenPictures::waitFor([&] { return drives.isConnected(id()); });
    const auto known = drives.knownDrive(id());
    if (!known)
        return;
    // The picture is of the measured drive: the explanation a first
    // measurement may start with is answered "Continue" here.
    drives.askPermission = [](Drive) -> QCoro::Task<bool> { co_return true; };
    drives.setIncluded(known->drive, true);
    const auto measured = [&](std::size_t count) {
        const auto scans = drives.scans().find(id());
        return scans != drives.scans().end() && scans->second.size() >= count &&
               drives.measuring().empty();
    };
    ScreenPictures::waitFor([&] { return measured(1); });
    writeFile(m_path + "/Footage/day-3.mov", 120'000'000);
    drives.runMeasurement(known->drive);
    ScreenPictures::waitFor([&] { return measured(2); });
}

} // namespace korvane::app
