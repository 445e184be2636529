#include "intelligence/GuideOutput.h"

#include "components/QtText.h"
#include "guides/GuidePrintLines.h"
#include "intelligence/GuidePresentation.h"
#include "intelligence/IntelligenceViewParts.h"
#include "model/AppModel.h"
#include "support/Localized.h"
#include "system/AtomicWrite.h"
#include "system/GuidePrinting.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace korvane::app::GuideOutput {

namespace {

QFont fontOf(GuidePrintLine::Style style)
{
    using Style = GuidePrintLine::Style;
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    switch (style) {
    case Style::title:
        font.setPointSizeF(16);
        font.setWeight(QFont::Bold);
        break;
    case Style::command:
        font.setPointSizeF(10.5);
        font.setWeight(QFont::Medium);
        font = monospacedFont(font);
        break;
    case Style::heading:
        font.setPointSizeF(13);
        font.setWeight(QFont::Bold);
        break;
    case Style::body:
        font.setPointSizeF(11);
        break;
    }
    return font;
}

} // namespace

std::unique_ptr<QTextDocument> guideAttributedText(const RecoveryGuide& guide)
{
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(fontOf(GuidePrintLine::Style::body));
    QTextCursor cursor(document.get());
    bool first = true;
    for (const auto& line : guidePrintLines(guide)) {
        QTextCharFormat format;
        format.setFont(fontOf(line.style));
        if (first) {
            cursor.setCharFormat(format);
            cursor.setBlockCharFormat(format);
            first = false;
        } else {
            cursor.insertBlock(QTextBlockFormat(), format);
        }
        cursor.insertText(qt(line.text), format);
    }
    return document;
}

QByteArray pdfData(const RecoveryGuide& guide)
{
    const auto document = guideAttributedText(guide);
    return GuidePrinting::guidePDFData(*document, guide.title);
}

SaveLocationChooser fileDialogChooser()
{
    return [](QWidget* parent, const QString& suggestedName) -> std::optional<QString> {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(qt(localized("PDF files", "Save panel: the file type")) + " (*.pdf)");
        dialog.setDefaultSuffix("pdf");
        dialog.selectFile(suggestedName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().front();
    };
}

ErrorPresenter messageBoxPresenter()
{
    return [](QWidget* parent, const QString& error) {
        QMessageBox box(QMessageBox::Warning, "Korvane",
                        qt(localized("The guide couldn't be saved.",
                                     "Alert when saving a guide as PDF failed")),
                        QMessageBox::Ok, parent);
        box.setObjectName("guide.saveFailed");
        box.setInformativeText(error);
        box.exec();
    };
}

void saveAsPDF(QWidget* parent, AppModel& model, const RecoveryGuide& guide,
               const SaveLocationChooser& choose, const ErrorPresenter& presentError)
{
    const QByteArray data = pdfData(guide);
    const auto path = choose(parent, qt(GuidePresentation::pdfFileName(guide.title)));
    if (!path || path->isEmpty())
        return;
    if (data.isEmpty()) {
        presentError(parent, qt(localized("The PDF couldn't be made.",
                                          "Why a guide could not be saved as PDF")));
        return;
    }
    if (auto written = writeAtomically(*path, data); !written) {
        presentError(parent, written.error());
        return;
    }
    model.showToast(localized("Guide saved.", "Toast after a guide was saved as PDF"));
}

void print(QWidget* parent, const RecoveryGuide& guide)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(qt(guide.title));
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(qt(localized("Print", "Print dialog title")));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const auto document = guideAttributedText(guide);
    GuidePrinting::printGuide(*document, guide.title, printer);
}

} // namespace korvane::app::GuideOutput
