#pragma once

// A recovery guide taken along: the styled text that is printed and saved as
// PDF, the print dialog, the PDF saved where the user chooses, and the atomic
// write behind it. Main thread.

#include "guides/RecoveryGuide.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QTextDocument;
class QWidget;

namespace korvane::app {

class AppModel;

namespace GuideOutput {

// The guide as a styled document: the title in bold 16 pt and an empty line,
// then every line of the printable text after its title line, commands in the
// monospaced font at 10.5 pt (medium), step headings in bold 13 pt and all
// other lines at 11 pt. Fixed sizes: print does not follow the text scale.
std::unique_ptr<QTextDocument> guideAttributedText(const RecoveryGuide& guide);

// The PDF of the styled guide (empty when it could not be made).
QByteArray pdfData(const RecoveryGuide& guide);

// Asks where to save: the suggested file name, returns the chosen path or none.
using SaveLocationChooser =
    std::function<std::optional<QString>(QWidget* parent, const QString& suggestedName)>;
// The system's save dialog, PDF files only, folders can be made.
SaveLocationChooser fileDialogChooser();
// Shows the error of a failed save.
using ErrorPresenter = std::function<void(QWidget* parent, const QString& error)>;
ErrorPresenter messageBoxPresenter();

// Renders the PDF before asking; saves it where the user chose and shows the
// toast "Guide saved."; a failed write shows the error and no toast; a
// cancelled choice does nothing.
void saveAsPDF(QWidget* parent, AppModel& model, const RecoveryGuide& guide,
               const SaveLocationChooser& choose, const ErrorPresenter& presentError);

// The print dialog for the styled guide, the job named by its title.
void print(QWidget* parent, const RecoveryGuide& guide);

} // namespace GuideOutput
} // namespace korvane::app
