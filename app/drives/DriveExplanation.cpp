#include "drives/DriveExplanation.h"

#include "components/ComponentRules.h"
#include "support/Localized.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <qcoro/qcorosignal.h>

namespace korvane::app {

QMessageBox* makeRemovableAccessExplanation(const Drive& drive, QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setObjectName("drive.explanation");
    box->setWindowModality(Qt::ApplicationModal);
    box->setText(QString::fromStdString(localized(
        "macOS will ask about “%@”", "Title before macOS's removable-drive question", {drive.name})));
    const std::string informative =
        localized("To measure this drive, macOS asks whether Korvane may access files on a "
                  "removable volume. Click OK when it asks.",
                  "Explains macOS's removable-drive question") +
        "\n\n" +
        localized("Korvane reads sizes and dates to show what's using the drive and what grew. It "
                  "removes nothing unless you choose files in Largest Files and confirm, and the "
                  "drive's name and folders stay on this Mac.",
                  "What Korvane does with an external drive") +
        "\n\n" +
        localized("If you choose Don't Allow, you can turn it on later in System Settings › "
                  "Privacy & Security › Files and Folders (Removable Volumes).",
                  "Where to allow it later");
    box->setInformativeText(QString::fromStdString(informative));
    box->setIcon(QMessageBox::Question);
    QPushButton* proceed = box->addButton(
        QString::fromStdString(localized("Continue", "Measure the drive; macOS asks its question")),
        QMessageBox::AcceptRole);
    proceed->setObjectName("drive.explanation.continue");
    QPushButton* later = box->addButton(
        QString::fromStdString(localized("Not Now", "Don't measure the drive yet")),
        QMessageBox::RejectRole);
    later->setObjectName("drive.explanation.notNow");
    box->setDefaultButton(proceed);
    box->setEscapeButton(later);
    return box;
}

QCoro::Task<bool> explainRemovableAccess(Drive drive)
{
    QPointer<QMessageBox> box = makeRemovableAccessExplanation(drive, QApplication::activeWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    // show() returns at once: the caller's coroutine waits for the answer
    // instead of a nested event loop running everything else underneath.
    // (open() would make it window-modal, which blocks nothing without a parent.)
    box->show();
    QPushButton* proceed = box->findChild<QPushButton*>("drive.explanation.continue");
    co_await qCoro(box.data(), &QMessageBox::finished);
    const bool goOn = box && proceed && box->clickedButton() == proceed;
    co_return goOn;
}

} // namespace korvane::app
