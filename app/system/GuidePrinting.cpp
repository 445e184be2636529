/*
 * Lays a QTextDocument out for a paged device and paints it page by page; printing and PDF both
 * end in paintPages() and differ in the device they set up. The overloads taking text first fill a
 * plain document in the system font and pass it on to the document overloads. The QR code is
 * separate: it is drawn at one pixel per module and then enlarged.
 */
#include "GuidePrinting.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontDatabase>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextDocument>
#include <memory>
#include <qrencode.h>

namespace korvane::app::GuidePrinting {

namespace {

// Lays the text out at the device's page width and paints page after page.
bool paintPages(QTextDocument& document, QPagedPaintDevice& device)
{
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    // The painter works in device pixels; the text is laid out in the same
    // units so one page of layout is one printed page.
    const QRect page = painter.viewport();
    // Set before the page size so that the layout measures fonts at the device's resolution; with
    // another one, point sizes would not hold on paper.
    document.documentLayout()->setPaintDevice(&device);
    document.setPageSize(QSizeF(page.width(), page.height()));
    const int pages = document.pageCount();
    for (int index = 0; index < pages; ++index) {
        // begin() has already opened the first page, so a new one is asked for from the second on.
        if (index > 0) {
            device.newPage();
        }
        painter.save();
        // Moves the page's band of the layout to the top of the paper. With pages 1000 units high,
        // index 2 shifts by -2000 and shows 2000 to 3000, the same band the clip names.
        painter.translate(0, -index * page.height());
        const QRectF visible(0, index * page.height(), page.width(), page.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = visible;
        // The default palette follows the application's colours, which may be light text in a dark
        // theme.
        context.palette.setColor(QPalette::Text, Qt::black);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
    }
    return painter.end();
}

QPageSize defaultPageSize()
{
    return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem
               ? QPageSize(QPageSize::Letter)
               : QPageSize(QPageSize::A4);
}

void setPlainGuide(QTextDocument& document, const std::string& printableText)
{
    document.setDefaultFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    document.setPlainText(QString::fromStdString(printableText));
}

} // namespace

bool printGuide(const std::string& printableText, const std::string& jobTitle, QPrinter& printer)
{
    QTextDocument document;
    setPlainGuide(document, printableText);
    return printGuide(document, jobTitle, printer);
}

bool printGuide(QTextDocument& document, const std::string& jobTitle, QPrinter& printer)
{
    // The name has to be set before the painter begins, as the job starts there.
    printer.setDocName(QString::fromStdString(jobTitle));
    return paintPages(document, printer);
}

QByteArray guidePDFData(const std::string& printableText, const std::string& title)
{
    QTextDocument document;
    setPlainGuide(document, printableText);
    return guidePDFData(document, title);
}

QByteArray guidePDFData(QTextDocument& document, const std::string& title)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope destroys the writer before the data is returned.
        QPdfWriter writer(&buffer);
        writer.setTitle(QString::fromStdString(title));
        writer.setCreator("Korvane");
        writer.setPageLayout(QPageLayout(defaultPageSize(), QPageLayout::Portrait,
                                         QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter));
        if (!paintPages(document, writer)) {
            return {};
        }
    }
    return data;
}

QImage qrCodeImage(const std::string& text, int size)
{
    if (text.empty() || size <= 0) {
        return {};
    }
    // Version 0 lets the library pick the smallest symbol that fits. The length is passed along,
    // so the text need not end at a zero byte.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code) {
        return {};
    }
    const int modules = code->width;
    const int quiet = 1;
    // The white border is part of the small image: 21 modules give 23 × 23 pixels.
    QImage small(modules + 2 * quiet, modules + 2 * quiet, QImage::Format_Grayscale8);
    small.fill(255);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // Bit 0 of each byte: the module is dark.
            if (code->data[y * modules + x] & 1) {
                small.setPixel(x + quiet, y + quiet, qRgb(0, 0, 0));
            }
        }
    }
    // Nearest-pixel scaling keeps the edges hard. At 23 pixels, a size of 230 makes each module 10
    // wide; a size that is no multiple makes some modules a pixel wider than others.
    return small.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace korvane::app::GuidePrinting
