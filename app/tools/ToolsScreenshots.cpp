#include "tools/ToolsScreenshots.h"

#include "model/AppModel.h"
#include "model/StorageToolsModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QThread>
#include <QWidget>

namespace korvane::app {

namespace {

void settle(int milliseconds = 200)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

template <class Condition> bool waitFor(Condition done, int milliseconds = 30'000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

} // namespace

std::expected<std::vector<std::string>, std::string>
writeToolsScreenshots(QWidget& window, AppModel& model, const std::string& folder)
{
    std::vector<std::string> written;
    StorageToolsModel& tools = model.storageTools();
    const auto save = [&](const std::string& name) -> bool {
        settle();
        const std::string path = QDir(QString::fromStdString(folder))
                                     .filePath(QString::fromStdString(name + ".png"))
                                     .toStdString();
        if (!window.grab().save(QString::fromStdString(path))) {
            return false;
        }
        written.push_back(path);
        return true;
    };
    const auto fail = [](const std::string& why) { return std::unexpected(why); };
    const auto idle = [&] { return waitFor([&] { return !tools.activeScan(); }); };

    model.select(SidebarEntry::explore);
    idle();
    tools.selectTool(StorageToolSection::largestFiles);
    if (!save("explore-largest-start")) {
        return fail("the Largest Files start page could not be saved");
    }
    // Paused at once, the scan waits at its first checkpoint: the status
    // area shows a running scan, paused.
    tools.findLargestFiles({tools.homeFolder()});
    tools.pauseScan();
    save("explore-largest-paused");
    tools.resumeScan();
    if (!idle() || !tools.largestFiles()) {
        return fail("the largest-files scan did not finish");
    }
    int ticked = 0;
    for (const LargestFileItem& file : tools.sortedLargestFiles()) {
        if (ticked < 2 && !tools.largestFileRisk(file)) {
            tools.setLargestFileSelected(file, true);
            ++ticked;
            tools.setFocusedLargestFileID(file.url);
        }
    }
    save("explore-largest-results");

    tools.selectTool(StorageToolSection::applications);
    if (!idle() || !tools.applications()) {
        return fail("the applications were not measured");
    }
    if (const auto shown = tools.visibleApplications(); !shown.empty()) {
        tools.setFocusedApplicationID(shown.front().path);
    }
    save("explore-applications-results");

    tools.selectTool(StorageToolSection::trash);
    idle();
    save("explore-trash");

    model.select(SidebarEntry::duplicates);
    settle();
    save("explore-duplicates-start");
    tools.findDuplicates({tools.homeFolder()});
    if (!idle() || !tools.duplicates()) {
        return fail("the duplicates scan did not finish");
    }
    const auto groups = tools.orderedDuplicateGroups();
    if (!groups.empty()) {
        tools.keepNewestSelectRest(groups.front());
        tools.setFocusedDuplicateFileID(groups.front().files.front().url);
    }
    save("explore-duplicates-results");
    model.select(SidebarEntry::explore);
    tools.selectTool(StorageToolSection::map);
    settle();
    return written;
}

} // namespace korvane::app
