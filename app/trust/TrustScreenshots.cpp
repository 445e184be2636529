#include "trust/TrustScreenshots.h"

#include "components/SmoothDisclosure.h"
#include "model/AppController.h"
#include "model/AppModel.h"
#include "trust/LegalIdentity.h"
#include "trust/LegalViews.h"
#include "trust/TrustViews.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QScrollArea>

namespace korvane::app {

namespace {

void letTrustDraw()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

std::expected<std::vector<std::string>, std::string>
writeTrustScreenshots(QWidget& window, AppModel& model, AppController& controller,
                      const std::function<QWidget&()>& showLegal, const std::string& folder)
{
    std::vector<std::string> written;
    const auto pathOf = [&](const std::string& name) {
        return QDir(QString::fromStdString(folder)).filePath(QString::fromStdString(name + ".png"));
    };
    const auto save = [&](QWidget& widget, const std::string& name) -> bool {
        letTrustDraw();
        const QString path = pathOf(name);
        if (!widget.grab().save(path))
            return false;
        written.push_back(path.toStdString());
        return true;
    };
    const auto failed = [](const std::string& what) -> std::expected<std::vector<std::string>, std::string> {
        return std::unexpected("the picture of " + what + " could not be written");
    };

    model.setToast(std::nullopt);
    model.openPrivacyAccess();
    letTrustDraw();
    auto* page = window.findChild<TrustPrivacyView*>();
    if (!page)
        return std::unexpected(std::string("the trust and privacy page did not open"));
    if (!save(window, "trust-page"))
        return failed("the trust page");
    if (auto* advanced = page->findChild<SmoothDisclosure*>("trust.advanced")) {
        advanced->setExpanded(true);
        letTrustDraw();
        if (auto* scroll = page->findChild<QScrollArea*>())
            scroll->ensureWidgetVisible(advanced, 0, 0);
        if (!save(window, "trust-page-advanced"))
            return failed("the trust page's advanced sections");
        advanced->setExpanded(false);
    }

    page->openFullDiskAccess();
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
            content->showTab(1);
            if (!save(*sheet, "export-share-card"))
                return failed("the export sheet's card");
        }
        sheet->close();
    }
    letTrustDraw();

    QFile card(pathOf("share-card"));
    const QByteArray png = shareCardPng(model.shareCardData());
    if (png.isEmpty() || !card.open(QIODevice::WriteOnly) || card.write(png) != png.size())
        return failed("the share card");
    written.push_back(pathOf("share-card").toStdString());
    card.close();

    for (const auto& [document, name] : {std::pair{LegalDocument::terms, "legal-window"},
                                         std::pair{LegalDocument::legalNotice, "legal-window-notice"}}) {
        controller.setLegalSelection(document);
        QWidget& legal = showLegal();
        if (!save(legal, name))
            return failed("the legal window");
    }
    controller.setLegalSelection(LegalDocument::terms);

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
    return written;
}

} // namespace korvane::app
