/*
 * Walks the running application through a fixed sequence of screens and saves a picture at each
 * stop, returning at the first one that fails. The order matters, because each step starts from
 * the state the one before left: a sheet is closed before the next opens, and the advanced section
 * is folded again after its picture. Changes to the model or a widget take effect through the
 * event loop, so the code lets the window settle before it looks for widgets or takes a picture.
 * The share card is the exception: it is rendered straight to an image without being shown.
 */
#include "trust/TrustScreenshots.h"

#include "components/ScreenPictures.h"
#include "components/SmoothDisclosure.h"
#include "model/AppController.h"
#include "model/AppModel.h"
#include "trust/LegalIdentity.h"
#include "trust/LegalViews.h"
#include "trust/TrustViews.h"

#include <QDialog>
#include <QImage>
#include <QScrollArea>

namespace korvane::app {

std::expected<void, std::string> writeTrustScreenshots(QWidget& window, AppModel& model,
                                                       AppController& controller,
                                                       const std::function<QWidget&()>& showLegal,
                                                       ScreenPictures& pictures)
{
    const auto letTrustDraw = [&] { pictures.settle(300); };
    // Settling is part of every save, so callers only settle themselves when they need finished
    // layout before the picture, as before scrolling.
    const auto save = [&](QWidget& widget, const std::string& name) -> bool {
        letTrustDraw();
        return pictures.take(widget, name).has_value();
    };
    const auto failed = [](const std::string& what) -> std::expected<void, std::string> {
        return std::unexpected("the picture of " + what + " could not be taken");
    };

    // A toast still on show would end up in the first picture.
    model.setToast(std::nullopt);
    model.openPrivacyAccess();
    letTrustDraw();
    // Searched for only after settling, because the page is looked up among the window's children
    // and has to have been put there first.
    auto* page = window.findChild<TrustPrivacyView*>();
    if (!page)
        return std::unexpected(std::string("the trust and privacy page did not open"));
    if (!save(window, "trust-page"))
        return failed("the trust page");
    if (auto* advanced = page->findChild<SmoothDisclosure*>("trust.advanced")) {
        advanced->setExpanded(true);
        // ensureWidgetVisible works from the section's geometry, so the expanded layout has to be
        // in place before scrolling.
        letTrustDraw();
        if (auto* scroll = page->findChild<QScrollArea*>())
            scroll->ensureWidgetVisible(advanced, 0, 0);
        if (!save(window, "trust-page-advanced"))
            return failed("the trust page's advanced sections");
        advanced->setExpanded(false);
    }

    page->openFullDiskAccess();
    // Without a sheet its picture is skipped and the run goes on; only a picture that was tried
    // and failed ends it.
    if (QDialog* sheet = page->fullDiskAccessSheet()) {
        if (!save(*sheet, "trust-full-disk-access"))
            return failed("the Full Disk Access sheet");
        sheet->close();
    }

    page->openExport();
    if (QDialog* sheet = page->exportSheet()) {
        auto* content = sheet->findChild<ExportSheet*>();
        if (!save(*sheet, "export-report"))
            return failed("the export sheet");
        if (content) {
            // Index 1 is the share card tab; index 0, the report, was showing for the picture
            // before.
            content->showTab(1);
            if (!save(*sheet, "export-share-card"))
                return failed("the export sheet's card");
        }
        sheet->close();
    }
    letTrustDraw();

    // shareCardPng returns no bytes when it fails, and fromData makes a null image of that.
    const QImage card = QImage::fromData(shareCardPng(model.shareCardData()), "PNG");
    if (!pictures.takeImage(card, "share-card"))
        return failed("the share card");

    for (const auto& [document, name] :
         {std::pair{LegalDocument::terms, "legal-window"},
          std::pair{LegalDocument::privacy, "legal-window-privacy"},
          std::pair{LegalDocument::legalNotice, "legal-window-notice"}}) {
        // The document is selected before the window is opened, so the picture shows that document
        // and not the one before it.
        controller.setLegalSelection(document);
        QWidget& legal = showLegal();
        if (!save(legal, name))
            return failed("the legal window");
    }
    controller.setLegalSelection(LegalDocument::terms);

    // A local widget without a parent, so it is a window of its own and is destroyed on every way
    // out of the function. It takes the main window's size, and its callback does nothing.
    LegalAgreementView agreement(controller, LegalIdentity::main(), [] {});
    agreement.resize(window.size());
    agreement.show();
    if (!save(agreement, "legal-agreement"))
        return failed("the terms agreement");
    agreement.read(LegalDocument::terms);
    if (QDialog* reading = agreement.readingSheet()) {
        if (!save(*reading, "legal-agreement-reading"))
            return failed("the agreement's reading sheet");
        reading->close();
    }
    agreement.hide();

    model.select(SidebarEntry::today);
    letTrustDraw();
    return {};
}

} // namespace korvane::app
