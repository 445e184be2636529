#pragma once

// The small markdown dialect of the legal documents, read into a flat list of
// blocks that a document page draws one after another: headings (levels 1 to
// 4), paragraphs, one-level bullet and numbered lists, one-level notes ("> "),
// tables and rules. Nothing nests; there are no code blocks or images.
// Editorial remarks of the authors (HTML comments and "[Solicitor review: …]"
// remarks) never reach the blocks. A block's text keeps its inline markdown,
// which inlineHtml() turns into the rich text a label shows.
//
// Pure functions of their input; they never fail. No Qt.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::app {

struct LegalBlock {
    enum class Kind { heading, paragraph, bullets, numbered, note, table, rule };

    Kind kind = Kind::paragraph;
    int level = 0;                  // heading: 1 to 4
    std::string text;               // heading, paragraph, note
    std::vector<std::string> items; // bullets, numbered (the source's numbers are not kept)
    std::vector<std::string> header;            // table
    std::vector<std::vector<std::string>> rows; // table; rows may differ in length

    static LegalBlock heading(int level, std::string text);
    static LegalBlock paragraph(std::string text);
    static LegalBlock bullets(std::vector<std::string> items);
    static LegalBlock numbered(std::vector<std::string> items);
    static LegalBlock note(std::string text);
    static LegalBlock table(std::vector<std::string> header, std::vector<std::vector<std::string>> rows);
    static LegalBlock rule();

    bool operator==(const LegalBlock&) const = default;
};

namespace LegalMarkdown {

// The blocks of `text`, in order. Comments ("<!--" to "-->", or to the end
// when never closed) and review remarks (with the white space before them)
// go first; then each line (CR LF, CR, LF and the other line-break
// characters each end one line) is read with at most one block open.
std::vector<LegalBlock> parse(std::string_view text);

// 1 to 4 "#" marks followed by a space; none otherwise.
std::optional<int> headingLevel(std::string_view line);
// A thematic break: "---" or "***" alone on its line.
bool isRule(std::string_view line);
// The text after a run of numerals and ". "; none otherwise ("1)" and "1."
// alone are no items).
std::optional<std::string> numberedItem(std::string_view line);
// The cells of a table line: one leading and one trailing "|" dropped, split
// at every "|", each cell trimmed of spaces and tabs.
std::vector<std::string> cells(std::string_view line);
// The table of the collected lines: separator rows ("---", ":--:") dropped
// wherever they stand, the first remaining row the header; none when no
// row remains.
std::optional<LegalBlock> table(const std::vector<std::string>& lines);

// Inline markdown as rich text for a label: the text HTML-escaped, with
// "**strong**" and "__strong__" bold, "*em*" and "_em_" italic, "`code`"
// monospaced, and "[label](address)" a link when the address is https or
// mailto (any other address shows the label alone, unlinked). Marks that are
// not closed stay as written.
std::string inlineHtml(std::string_view text);

// Whether a link to `address` may be opened: https and mailto only.
bool isOpenableAddress(std::string_view address);

} // namespace LegalMarkdown

} // namespace korvane::app
