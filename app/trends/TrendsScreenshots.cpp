#include "trends/TrendsScreenshots.h"

#include "components/ScreenPictures.h"
#include "model/AppModel.h"
#include "support/EnumText.h"
#include "trends/SystemDataView.h"
#include "trends/TimelineChartCardView.h"
#include "trends/TimelineScreen.h"
#include "trends/TrendMarkerList.h"
#include "window/DetailPages.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <memory>

namespace korvane::app {

std::expected<void, std::string> writeTrendsScreenshots(AppModel& model, ScreenPictures& pictures,
                                                        const std::string& tag)
{
    const TimelineMetric before = model.trendsMetric();
    std::unique_ptr<QWidget> page(makeDetailPage(model, DetailPage{DetailPageKind::trends}));
    auto* screen = dynamic_cast<TimelineScreen*>(page.get());
    if (!screen)
        return std::unexpected(std::string("the trends page is not registered"));
    screen->resize(1000, 1300);
    screen->show();
    std::string failure;
    const auto saveWidget = [&](QWidget& widget, const std::string& name) {
        pictures.settle(150);
        if (auto taken = pictures.take(widget, tag + "-" + name); !taken)
            failure = taken.error();
    };
    const auto save = [&](const std::string& name) { saveWidget(*screen, "trends-" + name); };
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
    pictures.settle(150);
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
        saveWidget(*owner, "owner");
    }
    // The System Data page.
    {
        std::unique_ptr<QWidget> systemData(
            makeDetailPage(model, DetailPage{DetailPageKind::systemData}));
        systemData->resize(900, 1500);
        systemData->show();
        saveWidget(*systemData, "system-data");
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
        saveWidget(*part, "system-data-part");
        QMessageBox* confirm = makeThinConfirmation(nullptr);
        confirm->show();
        saveWidget(*confirm, "system-data-thin-confirmation");
        confirm->close();
    }
    if (!failure.empty())
        return std::unexpected(failure);
    return {};
}

} // namespace korvane::app
