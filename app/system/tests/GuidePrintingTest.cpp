/*
 * Checks guides as QR images, as PDF bytes and as printer output, with no dialog or real printer.
 * The QR tests sample single pixels, the PDF test reads the page count out of the raw bytes, and
 * the printer test prints into a temporary file.
 */
#include "system/GuidePrinting.h"

#include <QFile>
#include <QPrinter>
#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace korvane::app::guide_printing_test {
namespace {

TEST(GuidePrintingTest, qrCodesAreTheRequestedSizeWithHardEdgesAndFinderPatterns)
{
    // "x" needs 23 modules across with its margin, and 200 is no multiple of 23, so smooth scaling
    // would leave greys between 0 and 255.
    for (const std::string& text :
         std::vector<std::string>{"x", std::string(500, 'a'), std::string(2000, '7')}) {
        const QImage image = GuidePrinting::qrCodeImage(text, 200);
        ASSERT_FALSE(image.isNull()) << text.size();
        EXPECT_EQ(image.size(), QSize(200, 200));
        std::set<int> shades;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                shades.insert(qGray(image.pixel(x, y)));
            }
        }
        EXPECT_EQ(shades, (std::set<int>{0, 255})) << "smoothed edges";
    }
    // Version 1 (21 modules) with a one-module quiet zone: 23 modules across.
    // The finder pattern in the top-left corner: dark ring, light ring, dark
    // centre.
    const QImage image = GuidePrinting::qrCodeImage("x", 230);
    // 230 pixels over 23 modules is 10 each; adding 5 samples a module's middle, so module 4 is
    // read at pixel 45.
    const auto dark = [&](int moduleX, int moduleY) {
        return qGray(image.pixel(moduleX * 10 + 5, moduleY * 10 + 5)) == 0;
    };
    EXPECT_FALSE(dark(0, 0)); // quiet zone
    EXPECT_TRUE(dark(1, 1));
    EXPECT_FALSE(dark(2, 2));
    EXPECT_TRUE(dark(4, 4));
    // The margin shifts the code by one, so its last column, 20, is module 21 here.
    EXPECT_TRUE(dark(21, 1)); // top-right finder
    EXPECT_TRUE(dark(1, 21)); // bottom-left finder
    EXPECT_FALSE(dark(8, 1)); // the separator beside the finder
    // The timing pattern alternates along row 6 of the code.
    EXPECT_TRUE(dark(9, 7));
    EXPECT_FALSE(dark(10, 7));
    EXPECT_TRUE(dark(11, 7));
}

TEST(GuidePrintingTest, noQRCodeWhenTheTextCannotBeEncoded)
{
    EXPECT_TRUE(GuidePrinting::qrCodeImage("", 200).isNull());
    // 4000 bytes exceed the 2953 that the largest QR code can hold.
    EXPECT_TRUE(GuidePrinting::qrCodeImage(std::string(4000, 'a'), 200).isNull());
    EXPECT_TRUE(GuidePrinting::qrCodeImage("x", 0).isNull());
}

// Reads the total from the page tree, which must stand uncompressed in the file. Without a match
// the result is -1, which fails both the exact and the lower-bound check below.
int pageCount(const QByteArray& pdf)
{
    const std::string text = pdf.toStdString();
    const std::regex count(R"(/Type\s*/Pages[^>]*/Count\s+(\d+))");
    std::smatch match;
    return std::regex_search(text, match, count) ? std::stoi(match[1]) : -1;
}

TEST(GuidePrintingTest, aGuideBecomesAPdfOfAsManyPagesAsItNeedsWithoutADialog)
{
    const QByteArray short_ =
        GuidePrinting::guidePDFData("Reset the cache\nStep 1\n    rm x", "Guide");
    ASSERT_TRUE(short_.startsWith("%PDF-"));
    EXPECT_EQ(pageCount(short_), 1);

    std::string longText;
    for (int i = 0; i < 400; ++i) {
        longText += "Step " + std::to_string(i) + ": a line of the printed guide\n";
    }
    const QByteArray long_ = GuidePrinting::guidePDFData(longText, "Guide");
    EXPECT_GT(pageCount(long_), 3);
}

TEST(GuidePrintingTest, printingGoesToTheGivenPrinter)
{
    QPrinter printer(QPrinter::HighResolution);
    const std::string file = ::testing::TempDir() + "/printed-guide.pdf";
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
    ASSERT_TRUE(GuidePrinting::printGuide("A guide\nStep 1", "Recovery guide", printer));
    EXPECT_EQ(printer.docName(), "Recovery guide");
    QFile printed(QString::fromStdString(file));
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.readAll().startsWith("%PDF-"));
    printed.remove();
}

} // namespace
} // namespace korvane::app::guide_printing_test
