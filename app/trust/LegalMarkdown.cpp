/*
 * Turns the legal documents' markdown into a list of blocks, and the inline marks inside a block's
 * text into HTML. Parsing strips comments and review remarks from the whole text first, then cuts
 * it into lines and feeds them to a reader that gathers neighbouring lines of one kind and emits a
 * block when the kind changes. Block texts keep their inline marks: the parser does not convert
 * them, so a separate call makes the HTML for each piece. Link addresses pass one check there, and
 * a label whose address fails it stays as plain content without a link.
 */
#include "trust/LegalMarkdown.h"

#include <algorithm>
#include <cctype>
#include <tuple>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace korvane::app {

// Each of these makers sets the kind and the fields that kind uses; the other fields stay as
// default construction leaves them, so read a block by its kind first.
LegalBlock LegalBlock::heading(int level, std::string text)
{
    LegalBlock block;
    block.kind = Kind::heading;
    block.level = level;
    block.text = std::move(text);
    return block;
}

LegalBlock LegalBlock::paragraph(std::string text)
{
    LegalBlock block;
    block.kind = Kind::paragraph;
    block.text = std::move(text);
    return block;
}

LegalBlock LegalBlock::bullets(std::vector<std::string> items)
{
    LegalBlock block;
    block.kind = Kind::bullets;
    block.items = std::move(items);
    return block;
}

LegalBlock LegalBlock::numbered(std::vector<std::string> items)
{
    LegalBlock block;
    block.kind = Kind::numbered;
    block.items = std::move(items);
    return block;
}

LegalBlock LegalBlock::note(std::string text)
{
    LegalBlock block;
    block.kind = Kind::note;
    block.text = std::move(text);
    return block;
}

// Row widths are not compared with the header's, so a row may hold fewer or more cells than there
// are columns.
LegalBlock LegalBlock::table(std::vector<std::string> header, std::vector<std::vector<std::string>> rows)
{
    LegalBlock block;
    block.kind = Kind::table;
    block.header = std::move(header);
    block.rows = std::move(rows);
    return block;
}

LegalBlock LegalBlock::rule()
{
    LegalBlock block;
    block.kind = Kind::rule;
    return block;
}

namespace LegalMarkdown {

namespace {

std::string_view trimmedBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A comment without its end mark drops everything after it. The line breaks around a comment stay,
// so one alone on a line between two lines of a paragraph leaves a blank line, which splits the
// paragraph.
std::string withoutComments(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    while (!text.empty()) {
        const std::size_t open = text.find("<!--");
        if (open == std::string_view::npos) {
            result.append(text);
            break;
        }
        result.append(text.substr(0, open));
        // Searching starts past the four opening characters, so the dashes of the opening mark
        // cannot also count as part of the closing one.
        const std::size_t close = text.find("-->", open + 4);
        if (close == std::string_view::npos) {
            break;
        }
        text.remove_prefix(close + 3);
    }
    return result;
}

// Removes "[Solicitor review: …]" remarks with all the white space before
// them (line breaks included), so lines on either side of a remark on its own
// line join up.
std::string withoutReviewRemarks(std::string_view text)
{
    static constexpr std::string_view marker = "[Solicitor review:";
    std::string result;
    result.reserve(text.size());
    while (!text.empty()) {
        const std::size_t open = text.find(marker);
        // The first "]" after the marker ends the remark, so a remark's own words must not contain
        // one.
        const std::size_t close =
            open == std::string_view::npos ? open : text.find(']', open + marker.size());
        // Unlike an open comment, a remark that is never closed is kept as written, together with
        // all the text after it.
        if (close == std::string_view::npos) {
            result.append(text);
            break;
        }
        result.append(text.substr(0, open));
        while (!result.empty() && isWhiteSpace(result.back())) {
            result.pop_back();
        }
        text.remove_prefix(close + 1);
    }
    return result;
}

// The lines of `text`: CR LF is one line break; CR, LF, VT, FF, NEL, LS and
// PS are one each.
std::vector<std::string_view> linesOf(std::string_view text)
{
    // The views point into the caller's text, which must outlive them. The last line is added even
    // when empty, so empty text gives one empty line.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t index = 0;
    while (index < text.size()) {
        const char c = text[index];
        std::size_t breakLength = 0;
        if (c == '\r') {
            breakLength = index + 1 < text.size() && text[index + 1] == '\n' ? 2 : 1;
        } else if (c == '\n' || c == '\v' || c == '\f') {
            breakLength = 1;
        } else if (text.substr(index).starts_with("\u0085")) {
            // The lengths here are UTF-8 bytes: NEL takes two, LS and PS take three.
            breakLength = 2;
        } else if (text.substr(index).starts_with("\u2028") || text.substr(index).starts_with("\u2029")) {
            breakLength = 3;
        }
        if (breakLength == 0) {
            ++index;
            continue;
        }
        lines.push_back(text.substr(start, index - start));
        index += breakLength;
        start = index;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// True for rows such as "|---|:-:|". The test needs every cell to be non-empty, so a row of blank
// cells counts as data, while a row holding nothing but dashes is taken for a separator wherever
// it stands in the table.
bool isSeparatorRow(const std::vector<std::string>& row)
{
    return std::ranges::all_of(row, [](const std::string& cell) {
        return !cell.empty() &&
               cell.find_first_not_of("-: ") == std::string::npos;
    });
}

// Holds at most one unfinished block: its kind and the lines gathered for it. Headings and rules
// are complete in one line, so they close the unfinished block and are added directly, which keeps
// the blocks in document order.
class BlockReader {
public:
    void line(std::string_view raw)
    {
        const std::string_view line = trimmedBlanks(raw);
        // A blank line ends whatever is open, so two bullets with a blank line between them become
        // two separate lists.
        if (line.empty()) {
            close();
            return;
        }
        if (line.starts_with('|')) {
            if (m_open != Open::table) {
                close();
                m_open = Open::table;
            }
            m_lines.emplace_back(line);
            return;
        }
        if (m_open == Open::table) {
            close();
        }
        if (const auto level = headingLevel(line)) {
            close();
            // Skips the marks and the one space that headingLevel has checked: "## Scope" has
            // level 2, so the text starts at byte 3.
            std::string_view text = line.substr(static_cast<std::size_t>(*level) + 1);
            m_blocks.push_back(LegalBlock::heading(*level, std::string(text)));
            return;
        }
        if (isRule(line)) {
            close();
            m_blocks.push_back(LegalBlock::rule());
            return;
        }
        // Trimming has already cut "> " down to ">", hence the second test; substr(2) on that
        // single character would throw.
        if (line.starts_with("> ") || line == ">") {
            open(Open::note);
            m_lines.emplace_back(line.size() > 1 ? line.substr(2) : std::string_view());
            return;
        }
        if (line.starts_with("- ") || line.starts_with("* ")) {
            open(Open::bullets);
            m_lines.emplace_back(line.substr(2));
            return;
        }
        if (auto item = numberedItem(line)) {
            open(Open::numbered);
            m_lines.push_back(std::move(*item));
            return;
        }
        // Looks at the untrimmed line, since the indent is what marks a continuation: after "-
        // one", the line "  more" makes the item "one more". Without two leading spaces the line
        // ends the list and starts a paragraph. An indented "- " line was caught above and becomes
        // an item of the same flat list.
        if (raw.starts_with("  ") && (m_open == Open::bullets || m_open == Open::numbered) &&
            !m_lines.empty()) {
            m_lines.back() += " " + std::string(line);
            return;
        }
        open(Open::paragraph);
        m_lines.emplace_back(line);
    }

    // Closes the last block, which may have no blank line after it, and moves the result out, so
    // call it once, after the last line.
    std::vector<LegalBlock> finish()
    {
        close();
        return std::move(m_blocks);
    }

private:
    enum class Open { nothing, paragraph, bullets, numbered, note, table };

    // Keeps the current block when the kind is unchanged, which is how successive lines gather
    // into one paragraph, note or list.
    void open(Open kind)
    {
        if (m_open != kind) {
            close();
            m_open = kind;
        }
    }

    std::string joined() const
    {
        std::string text;
        for (std::size_t index = 0; index < m_lines.size(); ++index) {
            text += (index == 0 ? "" : " ") + m_lines[index];
        }
        return text;
    }

    void close()
    {
        if (!m_lines.empty()) {
            switch (m_open) {
            case Open::paragraph:
                m_blocks.push_back(LegalBlock::paragraph(joined()));
                break;
            case Open::note:
                m_blocks.push_back(LegalBlock::note(joined()));
                break;
            case Open::bullets:
                m_blocks.push_back(LegalBlock::bullets(m_lines));
                break;
            case Open::numbered:
                m_blocks.push_back(LegalBlock::numbered(m_lines));
                break;
            case Open::table:
                // A table made of nothing but separator rows yields no block.
                if (auto block = table(m_lines)) {
                    m_blocks.push_back(std::move(*block));
                }
                break;
            case Open::nothing:
                break;
            }
        }
        m_lines.clear();
        m_open = Open::nothing;
    }

    Open m_open = Open::nothing;
    // One entry per item for lists, continuations included; one per source line for paragraphs,
    // notes and tables.
    std::vector<std::string> m_lines;
    std::vector<LegalBlock> m_blocks;
};

// Works in a single pass, so the "&" of an entity just written is not escaped again. The quote is
// covered because the result also goes inside an href attribute.
std::string escaped(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '"':
            result += "&quot;";
            break;
        default:
            result += c;
        }
    }
    return result;
}

// Reads from left to right and calls itself for the text inside emphasis and link labels, so marks
// can nest. Whatever matches no mark is escaped and copied.
std::string markdownHtml(std::string_view text)
{
    std::string html;
    std::size_t index = 0;
    while (index < text.size()) {
        const std::string_view rest = text.substr(index);
        if (rest.starts_with('\\') && rest.size() > 1 &&
            std::string_view("\\`*_[]()#+-.!|").find(rest[1]) != std::string_view::npos) {
            html += escaped(rest.substr(1, 1));
            index += 2;
            continue;
        }
        // Strong, emphasis and code: the closing mark must follow on the line.
        bool matched = false;
        for (const auto& [mark, open, close] :
             {std::tuple{std::string_view("**"), "<b>", "</b>"}, std::tuple{std::string_view("__"), "<b>", "</b>"},
              std::tuple{std::string_view("`"), "<code>", "</code>"},
              std::tuple{std::string_view("*"), "<i>", "</i>"}, std::tuple{std::string_view("_"), "<i>", "</i>"}}) {
            if (!rest.starts_with(mark)) {
                continue;
            }
            // Positions count from the opening mark: in "_note_" the end is 5, the inner text is
            // the 4 bytes from 1, and the index moves on by 6.
            const std::size_t end = rest.find(mark, mark.size());
            // Emphasis needs text right inside its marks; "_" inside a word
            // (snake_case) is no mark.
            if (end == std::string_view::npos || end == mark.size() ||
                rest[mark.size()] == ' ' || rest[end - 1] == ' ' ||
                (mark[0] == '_' && index > 0 && std::isalnum(static_cast<unsigned char>(text[index - 1])))) {
                continue;
            }
            const std::string_view inner = rest.substr(mark.size(), end - mark.size());
            html += open;
            // Code is escaped but not parsed, so marks and backslashes inside it show as written.
            html += mark == "`" ? escaped(inner) : markdownHtml(inner);
            html += close;
            index += end + mark.size();
            matched = true;
            break;
        }
        if (matched) {
            continue;
        }
        if (rest.starts_with('[')) {
            const std::size_t labelEnd = rest.find("](");
            const std::size_t addressEnd =
                labelEnd == std::string_view::npos ? labelEnd : rest.find(')', labelEnd + 2);
            // A label holding another "[" is refused here, so the outer bracket prints as text and
            // the inner one gets its own try as a link.
            if (addressEnd != std::string_view::npos &&
                rest.substr(1, labelEnd - 1).find('[') == std::string_view::npos) {
                const std::string_view label = rest.substr(1, labelEnd - 1);
                const std::string_view address = trimmedBlanks(rest.substr(labelEnd + 2, addressEnd - labelEnd - 2));
                if (isOpenableAddress(address)) {
                    html += "<a href=\"" + escaped(address) + "\">" + markdownHtml(label) + "</a>";
                } else {
                    html += markdownHtml(label);
                }
                index += addressEnd + 1;
                continue;
            }
        }
        // Copies one byte at a time; the bytes of a multi-byte character pass through unchanged
        // and in order.
        html += escaped(rest.substr(0, 1));
        ++index;
    }
    return html;
}

} // namespace

bool isRule(std::string_view line)
{
    return line == "---" || line == "***";
}

// Gives the number of leading "#", from 1 to 4, when a space follows. Five marks, "#Scope" without
// the space, or marks alone are no heading and end up as paragraph text.
std::optional<int> headingLevel(std::string_view line)
{
    const std::size_t marks = std::min(line.find_first_not_of('#'), line.size());
    if (marks < 1 || marks > 4 || marks >= line.size() || line[marks] != ' ') {
        return std::nullopt;
    }
    return static_cast<int>(marks);
}

// Accepts a run of characters that Unicode gives a numeric type, not just ASCII digits, followed
// by ". ". The number itself is dropped: "12. Fees" returns "Fees", so the block does not record
// where the source's numbering began.
std::optional<std::string> numberedItem(std::string_view line)
{
    std::int32_t index = 0;
    const auto length = static_cast<std::int32_t>(line.size());
    while (index < length) {
        std::int32_t next = index;
        UChar32 c = 0;
        U8_NEXT(line.data(), next, length, c);
        // A negative value means malformed UTF-8, which ends the number.
        if (c < 0 || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) == U_NT_NONE) {
            break;
        }
        index = next;
    }
    const std::string_view rest = line.substr(static_cast<std::size_t>(index));
    if (index == 0 || !rest.starts_with(". ")) {
        return std::nullopt;
    }
    return std::string(rest.substr(2));
}

// Drops one outer bar at each end, so "| a | b |" gives "a" and "b" rather than two extra empty
// cells. The result has at least one cell, even for an empty line.
std::vector<std::string> cells(std::string_view line)
{
    line = trimmedBlanks(line);
    if (line.starts_with('|')) {
        line.remove_prefix(1);
    }
    if (line.ends_with('|')) {
        line.remove_suffix(1);
    }
    std::vector<std::string> result;
    while (true) {
        const std::size_t bar = line.find('|');
        result.emplace_back(trimmedBlanks(line.substr(0, bar)));
        if (bar == std::string_view::npos) {
            break;
        }
        line.remove_prefix(bar + 1);
    }
    return result;
}

// The first row that is not a separator becomes the header, whether or not a separator follows it;
// a lone row gives a header with no rows.
std::optional<LegalBlock> table(const std::vector<std::string>& lines)
{
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : lines) {
        std::vector<std::string> row = cells(line);
        if (!isSeparatorRow(row)) {
            rows.push_back(std::move(row));
        }
    }
    if (rows.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> header = std::move(rows.front());
    rows.erase(rows.begin());
    return LegalBlock::table(std::move(header), std::move(rows));
}

std::vector<LegalBlock> parse(std::string_view text)
{
    // Comments go first, so a remark inside one disappears with it. The cleaned text needs a name
    // because the lines are views into it while the loop runs.
    const std::string cleaned = withoutReviewRemarks(withoutComments(text));
    BlockReader reader;
    for (const std::string_view line : linesOf(cleaned)) {
        reader.line(line);
    }
    return reader.finish();
}

bool isOpenableAddress(std::string_view address)
{
    const auto startsWithIgnoringCase = [&](std::string_view prefix) {
        // Demands something after the prefix, so a bare "mailto:" fails, and keeps the comparison
        // from reading past a shorter address.
        return address.size() > prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), address.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               });
    };
    return startsWithIgnoringCase("https://") || startsWithIgnoringCase("mailto:");
}

std::string inlineHtml(std::string_view text)
{
    return markdownHtml(text);
}

} // namespace LegalMarkdown

} // namespace korvane::app
