/*
 * Checks the ways a recovery guide leaves the app: styled text, PDF, a saved file and a QR code.
 * Small guides built here go through the real output functions, and the results are read back from
 * outside, by walking the text blocks, searching the PDF bytes or decoding the QR image with the
 * zbarimg program. The file chooser and the error display are passed in as callbacks, so saving
 * runs without a dialog. The QR round trip needs zbarimg installed.
 */
#include "intelligence/GuideOutput.h"

#include "IntelligenceTesting.h"
#include "guides/RecoveryGuideGenerator.h"
#include "intelligence/GuidePresentation.h"
#include "intelligence/QRSheet.h"
#include "system/GuidePrinting.h"
#include "testing/Patience.h"
#include "testing/TempDir.h"
#include "window/tests/DemoModel.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <regex>

namespace korvane::app::intelligence_test {
namespace {

namespace GP = GuidePresentation;

// The one step holds the cases that the styling tells apart: a body that begins with a digit, a
// plain command, and a command with a colon in it.
RecoveryGuide sampleGuide(std::string title = "Remove the cache")
{
    RecoveryGuide guide;
    guide.id = "sample";
    guide.title = std::move(title);
    // A fixed time instead of the current one keeps the output the same on each call; the QR test
    // builds this guide twice and compares the texts.
    guide.generatedAt = Date{1765886400};
    guide.summary = "Frees space.";
    guide.whyManual = "It needs Recovery.";
    guide.steps = {
        GuideStep{1, "Open Terminal", "2 folders are involved.", GuideStep::Kind::command,
                  {GuideCommand{"rm -r ~/cache", "Removes it.", "Nothing.", "Stop.", true},
                   GuideCommand{"diskutil list disk:1", "Lists.", "Disks.", "Retry.", false}},
                  std::nullopt},
    };
    return guide;
}

struct PrintedLine {
    QString text;
    QFont font;
};

// Each block of the document with the font of its first fragment.
std::vector<PrintedLine> runsOf(QTextDocument& document)
{
    std::vector<PrintedLine> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // An empty block has no fragment, so the block's own format stands in and blank lines
        // still get an entry.
        QFont font = block.charFormat().font();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            font = it.fragment().charFormat().font();
            break;
        }
        runs.push_back({block.text(), font});
    }
    return runs;
}

TEST(GuideOutputTest, theStyledTextHasTheTitleOnceAndAFontPerLineShape)
{
    const auto document = GuideOutput::guideAttributedText(sampleGuide());
    const auto runs = runsOf(*document);
    // Stops the test here if the document is too short, since the next lines index into the list.
    ASSERT_GT(runs.size(), 4u);
    EXPECT_EQ(runs[0].text, "Remove the cache");
    EXPECT_EQ(runs[0].font.pointSizeF(), 16);
    EXPECT_EQ(runs[0].font.weight(), QFont::Bold);
    EXPECT_EQ(runs[1].text, "") << "an empty line after the title";
    // The comparison is on whole lines, so a second title line carried over from the guide's plain
    // text would make this 2.
    EXPECT_EQ(std::ranges::count_if(runs, [](const PrintedLine& run) { return run.text == "Remove the cache"; }),
              1);

    const auto fontOf = [&](const QString& text) {
        for (const auto& run : runs)
            if (run.text == text)
                return run.font;
        // A line that is not found fails the test but still returns a default font, so the
        // remaining checks run.
        ADD_FAILURE() << "no line " << text.toStdString();
        return QFont();
    };
    // The four leading spaces belong to the printed line and have to be part of the search text.
    const QFont command = fontOf("    rm -r ~/cache");
    EXPECT_EQ(command.pointSizeF(), 10.5);
    EXPECT_EQ(command.weight(), QFont::Medium);
    // QFontInfo describes the font the system really picked, not the one requested, so this needs
    // a fixed-pitch font on the machine.
    EXPECT_TRUE(QFontInfo(command).fixedPitch());
    // A command with a colon is printed as text, not as a command.
    EXPECT_EQ(fontOf("    diskutil list disk:1").pointSizeF(), 11);
    EXPECT_FALSE(QFontInfo(fontOf("    diskutil list disk:1")).fixedPitch());
    EXPECT_EQ(fontOf("1. Open Terminal").pointSizeF(), 13);
    EXPECT_EQ(fontOf("1. Open Terminal").weight(), QFont::Bold);
    // A body line that begins with a digit looks like a heading.
    EXPECT_EQ(fontOf("2 folders are involved.").weight(), QFont::Bold);
    EXPECT_EQ(fontOf("Frees space.").pointSizeF(), 11);
    EXPECT_GE(std::ranges::count_if(runs, [](const PrintedLine& run) { return run.text.isEmpty(); }), 4)
        << "the plain text's empty lines stay";
}

// Reads the page total from the first page tree node in the raw bytes: "/Type /Pages ... /Count 3"
// gives 3. The pattern does not cross a ">", which keeps the match inside one dictionary. Without
// a match the result is -1, which fails each check made on it below.
int pageCount(const QByteArray& pdf)
{
    const std::string text = pdf.toStdString();
    const std::regex count(R"(/Type\s*/Pages[^>]*/Count\s+(\d+))");
    std::smatch match;
    return std::regex_search(text, match, count) ? std::stoi(match[1]) : -1;
}

TEST(GuideOutputTest, thePdfIsAValidDocumentOfAsManyPagesAsTheGuideNeeds)
{
    const QByteArray small = GuideOutput::pdfData(sampleGuide());
    ASSERT_TRUE(small.startsWith("%PDF-"));
    // Trimmed because a line break may follow the end marker.
    EXPECT_TRUE(small.trimmed().endsWith("%%EOF"));
    EXPECT_EQ(pageCount(small), 1);

    RecoveryGuide longGuide = sampleGuide();
    // Adds steps 2 to 59, which makes 59 with the first one, enough to need at least three pages.
    for (int i = 2; i < 60; ++i)
        longGuide.steps.push_back(GuideStep{i, "Step", "Body text of the step.",
                                            GuideStep::Kind::command,
                                            {GuideCommand{"ls", "x", "y", "z", false}},
                                            std::nullopt});
    EXPECT_GT(pageCount(GuideOutput::pdfData(longGuide)), 2);

    // Every real guide renders, the Apple Intelligence one included.
    testing::DemoModel demo;
    for (const char* id : {"time-machine-snapshots", "docker-cleanup", "apple-intelligence-recovery"}) {
        // Names the guide in a failure message, as the checks in the loop are the same for each
        // id.
        SCOPED_TRACE(id);
        const auto guide = GP::guide(*demo.model, id);
        ASSERT_TRUE(guide);
        EXPECT_GE(pageCount(GuideOutput::pdfData(*guide)), 1);
    }
}

TEST(GuideOutputTest, saveAsPdfAsksWithTheSuggestedNameAndToastsOnlyAfterAWrite)
{
    testing::DemoModel demo;
    AppModel& model = *demo.model;
    korvane::testing::TempDir dir;
    const RecoveryGuide guide = sampleGuide("Docker: images/volumes");
    std::vector<QString> asked;
    std::vector<QString> errors;
    // Collects the errors instead of showing them. The list runs through all three attempts, so
    // its size also tells whether a later attempt added one.
    const auto present = [&](QWidget*, const QString& error) { errors.push_back(error); };

    // Cancelled: nothing written, no toast, no error.
    GuideOutput::saveAsPDF(nullptr, model, guide,
                           [&](QWidget*, const QString& name) -> std::optional<QString> {
                               asked.push_back(name);
                               // An empty answer from the chooser means the person cancelled.
                               return std::nullopt;
                           },
                           present);
    ASSERT_EQ(asked.size(), 1u);
    // The title's colon and slash each become a hyphen: "Docker: images/volumes" turns into
    // "Docker- images-volumes".
    EXPECT_EQ(asked[0].toStdString(), "Korvane \u2013 Docker- images-volumes.pdf");
    EXPECT_FALSE(model.toast());
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(dir.names().empty());

    // A failing write: the error is shown, no toast.
    const auto blocked = dir.path() / "blocked.pdf";
    // A directory already at the chosen path makes opening it as a file fail whatever rights the
    // test runs with.
    std::filesystem::create_directory(blocked);
    GuideOutput::saveAsPDF(nullptr, model, guide,
                           [&](QWidget*, const QString&) -> std::optional<QString> {
                               return QString::fromStdString(blocked.string());
                           },
                           present);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_FALSE(model.toast());

    // Saved: a PDF at the chosen place and the toast.
    const auto target = dir.path() / "saved.pdf";
    // The successful save comes last, because the toast it leaves would break the checks above
    // that there is none.
    GuideOutput::saveAsPDF(nullptr, model, guide,
                           [&](QWidget*, const QString&) -> std::optional<QString> {
                               return QString::fromStdString(target.string());
                           },
                           present);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(model.toast(), std::optional<std::string>("Guide saved."));
    QFile saved(QString::fromStdString(target.string()));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("%PDF-"));
}

TEST(GuideOutputTest, pdfFileNames)
{
    // Slashes and colons are replaced, while dots, spaces and non-Latin letters stay. "../.."
    // becomes "..-..", and the ending then makes it "..-...pdf".
    const struct {
        const char* title;
        const char* name;
    } cases[] = {
        {"Docker cleanup", "Korvane \u2013 Docker cleanup.pdf"},
        {"a/b:c", "Korvane \u2013 a-b-c.pdf"},
        {"../..", "Korvane \u2013 ..-...pdf"},
        {"Сброс кэша", "Korvane \u2013 Сброс кэша.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GP::pdfFileName(c.title), c.name) << c.title;
}

// The text zbarimg reads back from the code, as bytes.
std::optional<std::string> decoded(const QImage& image)
{
    korvane::testing::TempDir dir;
    const QString file = QString::fromStdString((dir.path() / "code.png").string());
    if (!image.save(file))
        return std::nullopt;
    QProcess zbar;
    // The raw option leaves out the symbol type that would otherwise precede the text, and the
    // binary setting keeps the tool from converting the character set, so UTF-8 comes back byte
    // for byte.
    zbar.start("zbarimg", {"--quiet", "--raw", "-Sbinary", file});
    // A program that cannot start, takes too long or finds no code gives no value, so a comparison
    // with the expected text fails.
    if (!zbar.waitForFinished(korvane::testing::patienceMs) || zbar.exitCode() != 0)
        return std::nullopt;
    std::string text = zbar.readAllStandardOutput().toStdString();
    // zbarimg ends its output with a line feed of its own.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// A guide whose steps are written in a non-Latin script: its short text is
// far over the QR capacity in bytes while it has fewer characters than that.
RecoveryGuide cyrillicGuide()
{
    RecoveryGuide guide = sampleGuide("Удаление кэша моделей");
    guide.steps.clear();
    // Cyrillic letters take two bytes each in UTF-8, so "Откройте" is 8 characters but 16 bytes,
    // and thirty such steps pass the limit.
    for (int i = 1; i <= 30; ++i)
        guide.steps.push_back(GuideStep{i, "Откройте Терминал и проверьте папку номер " +
                                                std::to_string(i),
                                        "", GuideStep::Kind::command,
                                        {GuideCommand{"ls ~/Библиотека/Кэши/" + std::to_string(i),
                                                      "", "", "", false}},
                                        std::nullopt});
    return guide;
}

TEST(GuideOutputTest, theQrCodeOfAGuideDecodesBackToItsTextAlsoInANonLatinScript)
{
    const RecoveryGuide guide = cyrillicGuide();
    const std::string text = guide.qrText();
    // The size is in bytes, the unit in which a QR code's capacity counts here, and includes the
    // closing note about the printed guide.
    ASSERT_LE(text.size(), RecoveryGuide::qrTextLimit);
    EXPECT_TRUE(text.ends_with("\u2026(see printed guide)")) << "the guide was cut";

    const QImage code = GuidePrinting::qrCodeImage(text, 320);
    ASSERT_FALSE(code.isNull());
    EXPECT_EQ(code.size(), QSize(320, 320));
    EXPECT_EQ(decoded(code), text);

    const QImage latin = GuidePrinting::qrCodeImage(sampleGuide().qrText(), 320);
    EXPECT_EQ(decoded(latin), sampleGuide().qrText());
}

TEST(GuideOutputTest, theQrSheetShowsTheCodeOrOnlyItsTextsAndDoneDismisses)
{
    int dismissed = 0;
    QRSheet sheet(sampleGuide().qrText(), [&] { ++dismissed; });
    EXPECT_TRUE(sheet.hasCode());
    auto* code = find<QLabel>(&sheet, "qr.code");
    ASSERT_TRUE(code);
    EXPECT_EQ(code->pixmap().size(), QSize(280, 280));

    // Over a QR code's capacity: heading, caption and Done without a code.
    QRSheet tooLong(std::string(4000, 'a'), [] {});
    EXPECT_FALSE(tooLong.hasCode());
    // The label is still there, only without a picture, so the lookup by name works in both cases.
    EXPECT_TRUE(find<QLabel>(&tooLong, "qr.code")->pixmap().isNull());
    EXPECT_NE(allText(&tooLong).find("Scan with your phone"), std::string::npos);

    auto* done = find<QPushButton>(&sheet, "qr.done");
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->isDefault()) << "Return presses Done";
    done->click();
    EXPECT_EQ(dismissed, 1);
}

} // namespace
} // namespace korvane::app::intelligence_test
