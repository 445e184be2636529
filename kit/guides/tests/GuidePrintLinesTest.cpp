#include "guides/GuidePrintLines.h"

#include "testing/EnglishTexts.h"

#include <gtest/gtest.h>

namespace korvane::guide_print_lines_test {
namespace {

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new korvane::testing::EnglishTexts);

using Style = GuidePrintLine::Style;

TEST(GuidePrintLinesTest, linesAreClassedByTheirShape)
{
    const struct {
        const char* line;
        Style style;
    } cases[] = {
        {"    ls -la /Volumes", Style::command},
        {"    sudo mv 'a' 'b'", Style::command},
        // A colon anywhere makes an indented line an explanation.
        {"    What it does: lists the folder", Style::body},
        {"    diskutil apfs unlock 'Macintosh HD - Data' -user disk:1", Style::body},
        {"3. Restart in Recovery", Style::heading},
        {"12. Twelfth", Style::heading},
        // A body line that starts with a digit reads as a heading too.
        {"2 GB are freed when the Trash is emptied.", Style::heading},
        {"", Style::body},
        {"   three spaces", Style::body},
        {"\u2022 Back up first.", Style::body},
        {"Why this is manual: macOS protects the folder.", Style::body},
        // Non-ASCII digits are not step numbers.
        {"\u0663. Arabic-Indic three", Style::body},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(guidePrintLineStyle(c.line), c.style) << '"' << c.line << '"';
    }
}

TEST(GuidePrintLinesTest, theTitleComesOnceFollowedByAnEmptyLineAndEveryOtherLineKeepsItsPlace)
{
    RecoveryGuide guide;
    guide.id = "test";
    guide.title = "Remove the cache";
    guide.generatedAt = Date{1765886400};
    guide.summary = "Frees space.";
    guide.whyManual = "It needs Recovery.";
    guide.steps = {GuideStep{1,
                             "Open Terminal",
                             "Type the command.",
                             GuideStep::Kind::command,
                             {GuideCommand{"rm -r ~/cache", "Removes it.", "Nothing.", "Stop.",
                                           true}},
                             std::nullopt}};

    const auto lines = guidePrintLines(guide);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], (GuidePrintLine{"Remove the cache", Style::title}));
    EXPECT_EQ(lines[1].text, "");
    int titles = 0;
    for (const auto& line : lines) {
        titles += line.text == guide.title ? 1 : 0;
    }
    EXPECT_EQ(titles, 1);

    // Everything after the printable text's own title line, in order and
    // unchanged, empty lines included.
    std::string rest;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        rest += (i > 2 ? "\n" : "") + lines[i].text;
    }
    const std::string text = guide.printableText();
    EXPECT_EQ(rest, text.substr(text.find('\n') + 1));

    const auto styleOf = [&](const std::string& text) {
        for (const auto& line : lines) {
            if (line.text == text) {
                return line.style;
            }
        }
        ADD_FAILURE() << "no line " << text;
        return Style::title;
    };
    EXPECT_EQ(styleOf("1. Open Terminal"), Style::heading);
    EXPECT_EQ(styleOf("    rm -r ~/cache"), Style::command);
    EXPECT_EQ(styleOf("    What it does: Removes it."), Style::body);
    EXPECT_EQ(styleOf("Frees space."), Style::body);
}

} // namespace
} // namespace korvane::guide_print_lines_test
