#pragma once

// The recovery guide on paper: its printable text laid out on pages for a
// printer or as PDF, and a QR code of a text.
//
// The layout is the same for printing and PDF: the text in the system font,
// as wide as the page between its margins, broken over as many pages as it
// needs. The print dialog belongs to the window layer, which hands the
// printer it configured to printGuide().
//
// Main thread (fonts and layout).

#include <QByteArray>
#include <QImage>
#include <string>

class QPagedPaintDevice;
class QPrinter;
class QTextDocument;

namespace korvane::app::GuidePrinting {

// Prints `printableText` as the job `jobTitle` on `printer`; false when the
// printer could not start the job.
bool printGuide(const std::string& printableText, const std::string& jobTitle, QPrinter& printer);

// The PDF of `printableText`, laid out as printed on the system's default
// paper (Letter where the locale measures in US units, A4 elsewhere); no
// dialog.
QByteArray guidePDFData(const std::string& printableText, const std::string& title = {});

// The same for a styled document, laid out at the page's width; its fonts
// keep their point sizes on paper. The document's layout is changed.
bool printGuide(QTextDocument& document, const std::string& jobTitle, QPrinter& printer);
QByteArray guidePDFData(QTextDocument& document, const std::string& title = {});

// A QR code of the text's UTF-8 bytes with error correction level M, drawn
// `size` × `size` pixels with hard module edges (no smoothing) and a quiet
// zone of one module. A null image when the text cannot be encoded (empty, or
// too long for a QR code) or the size is not positive.
QImage qrCodeImage(const std::string& text, int size);

} // namespace korvane::app::GuidePrinting
