/*
 * Checks the Markdown reader for legal documents at three levels: splitting text into blocks,
 * splitting one table line into cells, and turning the text inside a block into HTML. The block
 * cases run as one parameterized test, so each is reported under its own name, while the other two
 * levels use plain pairs of input and expected output. No state is shared, so the cases can run in
 * any order.
 */
#include "trust/LegalMarkdown.h"

#include <gtest/gtest.h>

namespace korvane::app::legal_markdown_test {
namespace {

using Blocks = std::vector<LegalBlock>;

// The name becomes part of the GoogleTest name, so it must be unique in the suite and use only
// letters, digits and underscores.
struct ParseCase {
    const char* name;
    std::string text;
    // May be empty: a text made only of table separators gives no blocks.
    Blocks expected;
};

class LegalMarkdownParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(LegalMarkdownParse, readsBlocks)
{
    // Compares the complete list, so an extra, missing or reordered block fails as well as a wrong
    // text.
    EXPECT_EQ(LegalMarkdown::parse(GetParam().text), GetParam().expected);
}

// Some results are easy to miss. A heading takes one space after its marks, so "####  Blank" keeps
// the second one, and five marks make plain text. An HTML comment on its own line splits a
// paragraph, but a review remark joins the lines around it, even across an empty line. The empty
// quoted line in "> a", ">", "> b" adds its own space, giving "a  b". In a table, separator lines
// are dropped wherever they stand, the first remaining line is the header, and rows are neither
// padded nor cut to its length.
INSTANTIATE_TEST_SUITE_P(
    LegalMarkdown, LegalMarkdownParse,
    ::testing::Values(
        ParseCase{"linesJoinIntoOneParagraph", "one\ntwo", {LegalBlock::paragraph("one two")}},
        ParseCase{"emptyLineSplitsParagraphs", "one\n\ntwo",
                  {LegalBlock::paragraph("one"), LegalBlock::paragraph("two")}},
        ParseCase{"commentOnItsOwnLineSplits", "one\n<!-- note\nfor authors -->\ntwo",
                  {LegalBlock::paragraph("one"), LegalBlock::paragraph("two")}},
        ParseCase{"unclosedCommentRemovesTheRest", "one\n<!-- never closed\n# Heading",
                  {LegalBlock::paragraph("one")}},
        ParseCase{"reviewRemarkJoinsTheLinesAroundIt",
                  "one\n[Solicitor review: check\nthis]\ntwo", {LegalBlock::paragraph("one two")}},
        ParseCase{"reviewRemarkAfterAnEmptyLine", "one\n\n[Solicitor review: x]\ntwo",
                  {LegalBlock::paragraph("one two")}},
        ParseCase{"unclosedRemarkStays", "one [Solicitor review: x",
                  {LegalBlock::paragraph("one [Solicitor review: x")}},
        ParseCase{"headings", "# One\n#### Four\n####  Blank",
                  {LegalBlock::heading(1, "One"), LegalBlock::heading(4, "Four"),
                   LegalBlock::heading(4, " Blank")}},
        ParseCase{"notHeadings", "#NoSpace\n##### Five",
                  {LegalBlock::paragraph("#NoSpace ##### Five")}},
        ParseCase{"rules", "a\n---\n***\nb",
                  {LegalBlock::paragraph("a"), LegalBlock::rule(), LegalBlock::rule(),
                   LegalBlock::paragraph("b")}},
        ParseCase{"bulletWithContinuation", "- one\n  more\n  - two\n* three",
                  {LegalBlock::bullets({"one more", "two", "three"})}},
        ParseCase{"tabIndentEndsTheList", "- one\n\tmore",
                  {LegalBlock::bullets({"one"}), LegalBlock::paragraph("more")}},
        ParseCase{"numbersAreNotKept", "3. three\n7. seven",
                  {LegalBlock::numbered({"three", "seven"})}},
        ParseCase{"otherNumeralsCount", "\u0663. Arabic-Indic three",
                  {LegalBlock::numbered({"Arabic-Indic three"})}},
        ParseCase{"notNumbered", "1) one\n2.two", {LegalBlock::paragraph("1) one 2.two")}},
        ParseCase{"bulletAfterNumberedStartsANewList", "1. one\n- two",
                  {LegalBlock::numbered({"one"}), LegalBlock::bullets({"two"})}},
        ParseCase{"noteThenParagraph", "> a\n>\n> b\nplain",
                  {LegalBlock::note("a  b"), LegalBlock::paragraph("plain")}},
        ParseCase{"table", "| A | B |\n|:--|--:|\n| 1 | 2 |",
                  {LegalBlock::table({"A", "B"}, {{"1", "2"}})}},
        ParseCase{"tableThenParagraph", "| A |\n| 1 |\nafter",
                  {LegalBlock::table({"A"}, {{"1"}}), LegalBlock::paragraph("after")}},
        ParseCase{"onlySeparatorsGiveNoTable", "|---|---|\n| :-: |", {}},
        ParseCase{"separatorAnywhereIsDropped", "| A |\n| 1 |\n|---|\n| 2 |",
                  {LegalBlock::table({"A"}, {{"1"}, {"2"}})}},
        ParseCase{"rowsKeepTheirOwnLength", "| A | B |\n| 1 |\n| 1 | 2 | 3 |",
                  {LegalBlock::table({"A", "B"}, {{"1"}, {"1", "2", "3"}})}},
        ParseCase{"lonelyBarIsOneEmptyCell", "|", {LegalBlock::table({""}, {})}},
        // Line ends written as CR LF are one line break, as LF alone is.
        ParseCase{"crlfLineEnds", "one\r\ntwo\r\n\r\nthree",
                  {LegalBlock::paragraph("one two"), LegalBlock::paragraph("three")}},
        ParseCase{"otherLineBreaks", "one\u2028two\rthree", {LegalBlock::paragraph("one two three")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LegalMarkdown, cellsOfATableLine)
{
    // Outer spaces go first, then one bar at each end, and the rest is split and trimmed.
    EXPECT_EQ(LegalMarkdown::cells("  | a |b|  "), (std::vector<std::string>{"a", "b"}));
    // A backslash doesn't escape a bar: the line is split there and the backslash stays in the
    // first cell.
    EXPECT_EQ(LegalMarkdown::cells("a \\| b"), (std::vector<std::string>{"a \\", "b"}));
    // Both bars count as outer ones, and the nothing between them is one empty cell, not an empty
    // list.
    EXPECT_EQ(LegalMarkdown::cells("||"), (std::vector<std::string>{""}));
}

TEST(LegalMarkdown, inlineMarkdownAsRichText)
{
    // Escaping applies to plain text, to code and to link addresses, which is why "&" in the
    // address becomes "&amp;". Underscores mark no emphasis, so names in snake case survive.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"plain <b> & text", "plain &lt;b&gt; &amp; text"},
        {"**bold** and *em* and `a<b`", "<b>bold</b> and <i>em</i> and <code>a&lt;b</code>"},
        {"snake_case_name stays", "snake_case_name stays"},
        {"**unclosed", "**unclosed"},
        {"[site](https://example.com/a?b=1&c=2)",
         "<a href=\"https://example.com/a?b=1&amp;c=2\">site</a>"},
        {"[mail](mailto:help@example.com)", "<a href=\"mailto:help@example.com\">mail</a>"},
        // Only https and mailto addresses become links.
        {"[run](file:///etc/passwd) [x](javascript:alert(1))", "run x)"},
        // Brackets that open no link stay as written.
        {"[a note] and *x*", "[a note] and <i>x</i>"},
        {"end [unclosed_name", "end [unclosed_name"},
    };
    // A refused link keeps its label and loses its address. An address ends at the first ")", so
    // in "javascript:alert(1))" the last bracket is left over as text, giving "x)".
    for (const auto& [text, html] : cases) {
        EXPECT_EQ(LegalMarkdown::inlineHtml(text), html) << text;
    }
}

} // namespace
} // namespace korvane::app::legal_markdown_test
