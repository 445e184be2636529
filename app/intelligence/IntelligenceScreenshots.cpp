#include "intelligence/IntelligenceScreenshots.h"

#include "components/ScreenPictures.h"
#include "components/SmoothDisclosure.h"
#include "demo/DemoScenario.h"
#include "guides/RecoveryGuideGenerator.h"
#include "intelligence/GuideOutput.h"
#include "intelligence/GuidePresentation.h"
#include "intelligence/QRSheet.h"
#include "model/AppModel.h"
#include "system/GuidePrinting.h"

#include <QDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTextDocument>

namespace korvane::app {

namespace {

AICleanupFlow::Stage stageOf(AICleanupFlow::Stage::Phase phase)
{
    AICleanupFlow::Stage stage;
    stage.phase = phase;
    return stage;
}

// A finished run with every part of the result screen filled.
AICleanupResult sampleResult(const AIStorageBreakdown& breakdown)
{
    AICleanupResult result;
    result.completion = AICleanupResult::Completion::partial;
    result.wasVerified = true;
    for (const auto& entry : breakdown.entriesOf(AIStorageKind::removable)) {
        if (!entry.bytes)
            continue;
        ++result.movedCount;
        result.movedBytes += *entry.bytes;
    }
    result.recreatedBytes = 42'000'000;
    result.freeSpaceChange = result.movedBytes - result.recreatedBytes;
    const std::string home(DemoScenario::homePath);
    result.failures = {
        {home + "/.cache/lm-studio/models", "The folder was in use by a running process."}};
    result.alreadyGone = {home + "/.cache/huggingface/xet/logs"};
    result.remainingSystemManagedBytes = breakdown.bytes(AIStorageKind::systemManaged);
    return result;
}

} // namespace

std::expected<void, std::string> writeIntelligenceScreenshots(QWidget& window, AppModel& model,
                                                              ScreenPictures& pictures)
{
    const auto letItDraw = [&](int milliseconds = 250) { pictures.settle(milliseconds); };
    const auto saveWidget = [&](QWidget& widget, const std::string& name) -> bool {
        letItDraw();
        return pictures.take(widget, name).has_value();
    };
    const auto fail = [](const std::string& name) {
        return std::unexpected("could not write " + name);
    };

    // The page over Home, as its sidebar item shows it.
    model.setShowsRecoveryGuide(true);
    model.setPath({AppRoute::appleIntelligence()});
    letItDraw(600);
    if (!saveWidget(window, "ai-page"))
        return fail("ai-page");
    if (auto* disclosure = window.findChild<SmoothDisclosure*>("ai.technicalDetailsDisclosure")) {
        disclosure->setExpanded(true);
        letItDraw(600);
        if (!saveWidget(window, "ai-page-technical-details"))
            return fail("ai-page-technical-details");
        disclosure->setExpanded(false);
    }

    model.setShowingAIDetails(true);
    letItDraw();
    if (auto* details = window.findChild<QDialog*>("aiDetails.dialog")) {
        if (!saveWidget(*details, "ai-details"))
            return fail("ai-details");
    } else {
        return std::unexpected(std::string("the details sheet did not open"));
    }
    model.setShowingAIDetails(false);
    letItDraw();

    // The clean-up sheet at each stage, over the report's measurement.
    const AIStorageBreakdown breakdown =
        model.aiReport() ? model.aiReport()->breakdown : AIStorageBreakdown{};
    using Phase = AICleanupFlow::Stage::Phase;
    AICleanupFlow::Stage removing = stageOf(Phase::removing);
    removing.progress = CleanupProgress{"Moving caches", 1, 3};
    AICleanupFlow::Stage finished = stageOf(Phase::finished);
    finished.result = sampleResult(breakdown);
    AICleanupFlow::Stage failed = stageOf(Phase::failed);
    failed.message = "Korvane couldn't measure the local AI models, so nothing was changed. "
                     "The measurement didn't finish.";
    const std::pair<const char*, AICleanupFlow::Stage> stages[] = {
        {"preparing", stageOf(Phase::preparing)}, {"confirm", stageOf(Phase::confirm)},
        {"measuring", stageOf(Phase::measuring)}, {"removing", removing},
        {"verifying", stageOf(Phase::verifying)}, {"finished", finished},
        {"failed", failed},
    };
    const Uuid id = Uuid::random();
    for (const auto& [name, stage] : stages) {
        model.setAiCleanup(AICleanupFlow{id, stage, breakdown, false});
        letItDraw(400);
        auto* sheet = window.findChild<QDialog*>("sheet");
        if (!sheet || !sheet->isVisible())
            return std::unexpected(std::string("the clean-up sheet did not open"));
        if (!saveWidget(*sheet, std::string("ai-cleanup-") + name))
            return fail(name);
    }
    model.setAiCleanup(std::nullopt);
    letItDraw();

    // A recovery guide: a fixed one with commands, then the Apple
    // Intelligence one.
    for (const char* id : {"docker-cleanup",
                           RecoveryGuideGenerator::appleIntelligenceGuideID.data()}) {
        model.setPath({AppRoute::guide(id)});
        letItDraw(500);
        if (!saveWidget(window, std::string("guide-") + id))
            return fail(id);
    }

    const auto guide = GuidePresentation::guide(model, "docker-cleanup");
    if (!guide)
        return std::unexpected(std::string("no guide to print"));
    {
        // The print preview of the styled guide, as the printer gets it.
        QPrinter printer(QPrinter::HighResolution);
        QPrintPreviewWidget preview(&printer);
        QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&](QPrinter* target) {
            const auto document = GuideOutput::guideAttributedText(*guide);
            GuidePrinting::printGuide(*document, guide->title, *target);
        });
        preview.resize(900, 1000);
        preview.show();
        preview.updatePreview();
        preview.fitInView();
        letItDraw();
        // The printed pages are a picture; their text is the guide's, which
        // the guide page above shows.
        if (!pictures.takeImage(preview.grab().toImage(), "guide-print-preview"))
            return fail("guide-print-preview");
    }
    {
        QRSheet sheet(guide->qrText(), {});
        sheet.adjustSize();
        sheet.show();
        if (!saveWidget(sheet, "guide-qr"))
            return fail("guide-qr");
    }

    model.setPath({});
    model.setShowsRecoveryGuide(false);
    letItDraw();
    return {};
}

} // namespace korvane::app
