#include "trends/TrendsScreenshots.h"

#include "model/AppModel.h"
#include "support/EnumText.h"
#include "trends/SystemDataView.h"
#include "trends/TimelineChartCardView.h"
#include "trends/TimelineScreen.h"
#include "trends/TrendMarkerList.h"
#include "window/DetailPages.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <memory>

namespace korvane::app {

namespace {

void settle()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 150) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

std::expected<std::vector<std::string>, std::string>
writeTrendsScreenshots(AppModel& model, const std::string& folder, const std::string& tag)
{
    const TimelineMetric before = model.trendsMetric();
    std::unique_ptr<QWidget> page(makeDetailPage(model, DetailPage{DetailPageKind::trends}));
    auto* screen = dynamic_cast<TimelineScreen*>(page.get());
    if (!screen)
        return std::unexpected(std::string("the trends page is not registered"));
    screen->resize(1000, 1300);
    screen->show();
    std::vector<std::string> written;
    std::string failure;
    const auto save = [&](const std::string& name) {
        settle();
        const std::string path = QDir(QString::fromStdString(folder))
                                     .filePath(QString::fromStdString(tag + "-trends-" + name +
                                                                      ".png"))
                                     .toStdString();
        if (screen->grab().save(QString::fromStdString(path)))
            written.push_back(path);
        else
            failure = "could not write " + path;
    };
    screen->setRangeRaw("all");
    model.setTrendsMetric(TimelineMetric::used());
    save("used");
    model.setTrendsMetric(TimelineMetric::groups());
    save("categories");
    if (model.pinnedFolders().empty() && model.services().isDemo)
        model.keepAnEyeOn("Pictures/Work"); // Demo Mode's folder with a history
    if (!model.pinnedFolders().empty()) {
        model.setTrendsMetric(TimelineMetric::folder(model.pinnedFolders().front()));
        save("folder");
    }
    model.setTrendsMetric(TimelineMetric::used());
    settle();
    if (TrendMarkerList* list = screen->markerList(); list && !list->rows().empty()) {
        list->rows().front()->click();
        save("callout");
    }
    model.setTrendsMetric(before);
    screen->hide();

    // The owner page of the owner that grew most.
    if (!model.ownerGrowth().empty()) {
        const DetailPage ownerPage{DetailPageKind::ownerDetail,
                                   model.ownerGrowth().front().ownerID};
        std::unique_ptr<QWidget> owner(makeDetailPage(model, ownerPage));
        owner->resize(900, 900);
        owner->show();
        settle();
        const std::string path =
            QDir(QString::fromStdString(folder))
                .filePath(QString::fromStdString(tag + "-owner.png"))
                .toStdString();
        if (owner->grab().save(QString::fromStdString(path)))
            written.push_back(path);
        else
            failure = "could not write " + path;
    }
    // The System Data page.
    {
        std::unique_ptr<QWidget> systemData(
            makeDetailPage(model, DetailPage{DetailPageKind::systemData}));
        systemData->resize(900, 1500);
        systemData->show();
        settle();
        const std::string path =
            QDir(QString::fromStdString(folder))
                .filePath(QString::fromStdString(tag + "-system-data.png"))
                .toStdString();
        if (systemData->grab().save(QString::fromStdString(path)))
            written.push_back(path);
        else
            failure = "could not write " + path;
    }
    // The page of the largest part, and the thinning confirmation.
    {
        std::string partID = "logsCachesAndTemporary";
        if (const auto latest = model.latestSnapshot()) {
            const SystemDataBreakdown breakdown = model.systemDataBreakdown(*latest);
            std::int64_t largest = -1;
            for (const auto& part : breakdown.inside)
                if (part.id != SystemDataBreakdown::PartID::notExplained &&
                    part.bytes.value_or(-1) > largest) {
                    largest = *part.bytes;
                    partID = std::string(rawValue(part.id));
                }
        }
        std::unique_ptr<QWidget> part(
            makeDetailPage(model, DetailPage{DetailPageKind::systemDataPart, partID}));
        part->resize(900, 900);
        part->show();
        settle();
        const auto save = [&](QWidget& widget, const std::string& name) {
            const std::string path = QDir(QString::fromStdString(folder))
                                         .filePath(QString::fromStdString(tag + "-" + name))
                                         .toStdString();
            if (widget.grab().save(QString::fromStdString(path)))
                written.push_back(path);
            else
                failure = "could not write " + path;
        };
        save(*part, "system-data-part.png");
        QMessageBox* confirm = makeThinConfirmation(nullptr);
        confirm->show();
        settle();
        save(*confirm, "system-data-thin-confirmation.png");
        confirm->close();
    }
    if (!failure.empty())
        return std::unexpected(failure);
    return written;
}

} // namespace korvane::app
