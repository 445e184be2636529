#include "report/PrivacyRedactor.h"

#include "paths/PathContext.h"
#include "paths/PathText.h"
#include "platform/TextFile.h"
#include "support/Graphemes.h"
#include "support/Localized.h"
#include "support/LosslessText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <pwd.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unistd.h>

namespace korvane {

namespace {

// Whether a path that ends just before `next` could go on with more of the
// same name: a letter, a digit, ".", "-", "_" or any non-ASCII character.
bool continuesName(char next)
{
    const auto c = static_cast<unsigned char>(next);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_' || c >= 0x80;
}

// Replaces every occurrence of the path `what` that ends where a path piece
// ends, so that the home "/home/al" leaves its sibling "/home/alice" alone.
void replacePath(std::string& text, std::string_view what, std::string_view with)
{
    if (what.empty()) {
        return;
    }
    std::string result;
    std::size_t copied = 0;
    for (std::size_t found = text.find(what); found != std::string::npos;
         found = text.find(what, found + 1)) {
        const std::size_t end = found + what.size();
        if (found < copied || (end < text.size() && continuesName(text[end]))) {
            continue;
        }
        result.append(text, copied, found - copied);
        result.append(with);
        copied = end;
    }
    if (copied == 0) {
        return;
    }
    result.append(text, copied, std::string::npos);
    text = std::move(result);
}

icu::UnicodeString unicode(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

// Replaces every match of `pattern` in `text`. The replacements used here hold
// neither "$" nor "\", so they are taken literally.
void replaceMatches(icu::UnicodeString& text, const icu::RegexPattern& pattern,
                    const icu::UnicodeString& replacement)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    if (U_FAILURE(status)) {
        return;
    }
    icu::UnicodeString replaced = matcher->replaceAll(replacement, status);
    if (U_SUCCESS(status)) {
        text = std::move(replaced);
    }
}

// Compiled once; an ICU pattern may be shared between threads (each use makes
// its own matcher).
const icu::RegexPattern* compiledPattern(const char* pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    icu::RegexPattern* compiled =
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), parseError, status);
    return U_SUCCESS(status) ? compiled : nullptr;
}

const icu::RegexPattern* uuidPattern()
{
    static const icu::RegexPattern* pattern = compiledPattern(
        "[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}");
    return pattern;
}

const icu::RegexPattern* serialPattern()
{
    static const icu::RegexPattern* pattern =
        compiledPattern("\\b(?=[A-Z0-9]{10,12}\\b)(?=[A-Z0-9]*[0-9])(?=[A-Z0-9]*[A-Z])"
                        "[A-Z0-9]{10,12}\\b");
    return pattern;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether `text` has eight hexadecimal digits followed by "-", as every UUID
// begins.
bool mayHoldUuidText(std::string_view text)
{
    if (text.size() < 36) {
        return false;
    }
    std::size_t run = 0;
    for (const char c : text) {
        if (c == '-' && run >= 8) {
            return true;
        }
        run = isHexDigit(c) ? run + 1 : 0;
    }
    return false;
}

// Whether `text` has a whole run of 10 to 12 upper-case letters and digits
// holding both, which is what a serial-like word must be: its neighbours are
// no word characters, so they are no letters or digits of that kind either.
bool mayHoldSerialText(std::string_view text)
{
    std::size_t run = 0;
    bool letter = false;
    bool digit = false;
    for (std::size_t index = 0; index <= text.size(); ++index) {
        const char c = index < text.size() ? text[index] : ' ';
        const bool isLetter = c >= 'A' && c <= 'Z';
        const bool isDigit = c >= '0' && c <= '9';
        if (isLetter || isDigit) {
            ++run;
            letter = letter || isLetter;
            digit = digit || isDigit;
            continue;
        }
        if (run >= 10 && run <= 12 && letter && digit) {
            return true;
        }
        run = 0;
        letter = digit = false;
    }
    return false;
}

// Whether `text` may hold `name` in some letter case: within ASCII, a name
// is looked for ignoring ASCII case; a name or a text with other characters
// always may (folding may turn the Kelvin sign into "k", "ß" into "ss").
bool mayHoldNameText(std::string_view text, std::string_view name)
{
    if (name.empty()) {
        return false;
    }
    const auto beyondAscii = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
    if (std::ranges::any_of(name, beyondAscii) || std::ranges::any_of(text, beyondAscii)) {
        return true;
    }
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    return !std::ranges::search(text, name, {}, lower, lower).empty();
}

// A regular expression that matches `text` literally where it is a whole
// word: no letter, digit or "_" right before or after it. Every ASCII
// character other than a letter or a digit is escaped (ICU reads an escaped
// punctuation character as itself), so a name such as "bob$" or "a.b+c" is
// never read as a pattern, and look-arounds rather than word boundaries bound it, so a
// name that ends in punctuation is still found.
std::string wholeWordPattern(std::string_view text)
{
    std::string pattern = "(?<![\\p{L}\\p{N}_])";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 && !std::isalnum(byte)) {
            pattern += '\\';
        }
        pattern += c;
    }
    pattern += "(?![\\p{L}\\p{N}_])";
    return pattern;
}

// The compiled whole-word pattern of a name, ignoring case. Compiling a
// case-insensitive pattern costs far more than a search, and a redactor
// searches for the same few names in every text of an export, so patterns are
// kept, shared between threads (each search makes its own matcher). A process
// meets only the names of its own account and machine; past a few hundred
// names, further ones are compiled for each use rather than kept.
std::shared_ptr<const icu::RegexPattern> namePattern(const std::string& name)
{
    static std::mutex lock;
    static std::unordered_map<std::string, std::shared_ptr<const icu::RegexPattern>> patterns;
    {
        std::lock_guard guard(lock);
        if (const auto found = patterns.find(name); found != patterns.end()) {
            return found->second;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::shared_ptr<const icu::RegexPattern> compiled(icu::RegexPattern::compile(
        unicode(wholeWordPattern(name)), UREGEX_CASE_INSENSITIVE, parseError, status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    std::lock_guard guard(lock);
    if (patterns.size() < 256) {
        patterns.emplace(name, compiled);
    }
    return compiled;
}

// False when `foldedText` (a text in folded case) cannot hold `name` in any
// letter case: a quick test that spares the regular expression for the many
// texts without the name. A name with characters beyond ASCII is always
// searched, as folding may change its length.
bool mayContain(const icu::UnicodeString& foldedText, std::string_view name)
{
    if (std::ranges::any_of(name, [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        return true;
    }
    icu::UnicodeString folded = unicode(name);
    return foldedText.indexOf(folded.foldCase()) >= 0;
}

// The value of PRETTY_HOSTNAME in /etc/machine-info, the name the user gave
// the computer; none when the file or the entry is missing.
std::optional<std::string> prettyHostName()
{
    const auto text = platform::readTextFile("/etc/machine-info");
    if (!text) {
        return std::nullopt;
    }
    const auto fields = platform::assignmentFields(*text);
    const auto name = fields.find("PRETTY_HOSTNAME");
    if (name == fields.end() || name->second.empty()) {
        return std::nullopt;
    }
    return name->second;
}

// The account's full name: the first comma-separated field of its GECOS entry.
std::optional<std::string> fullName(const passwd& account)
{
    if (!account.pw_gecos) {
        return std::nullopt;
    }
    std::string name(account.pw_gecos);
    name = name.substr(0, name.find(','));
    if (name.empty()) {
        return std::nullopt;
    }
    return name;
}

} // namespace

PrivacyRedactor::PrivacyRedactor(std::string homePath, std::string userName,
                                 std::optional<std::string> fullUserName,
                                 std::vector<std::string> hostNames)
    : homePath(trimmingTrailingSlashes(homePath))
    , userName(std::move(userName))
    , fullUserName(std::move(fullUserName))
{
    for (std::string& name : hostNames) {
        if (graphemeCount(name) >= 2) {
            this->hostNames.push_back(std::move(name));
        }
    }
}

PrivacyRedactor PrivacyRedactor::current()
{
    std::string user;
    std::optional<std::string> full;
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (found) {
        if (found->pw_name) {
            user = found->pw_name;
        }
        full = fullName(*found);
    }

    std::vector<std::string> hosts;
    if (auto pretty = prettyHostName()) {
        hosts.push_back(displayText(*pretty));
    }
    std::array<char, 256> host{};
    if (::gethostname(host.data(), host.size()) == 0) {
        const std::string name = displayText(
            std::string_view(host.data(), std::ranges::find(host, '\0') - host.begin()));
        // The short name (the first label) stands for the local host name:
        // the name the machine answers to on the local network, also with
        // ".local".
        std::string shortName;
        for (std::size_t start = 0; start < name.size() && shortName.empty();) {
            const std::size_t dot = std::min(name.find('.', start), name.size());
            shortName = name.substr(start, dot - start);
            start = dot + 1;
        }
        if (!shortName.empty()) {
            hosts.push_back(shortName);
            hosts.push_back(shortName + ".local");
        }
        hosts.push_back(name);
    }
    return PrivacyRedactor(PathContext::current().home, std::move(user), std::move(full),
                           std::move(hosts));
}

const std::vector<std::string_view>& PrivacyRedactor::accountFolders()
{
    // "/run/media/<name>" holds "/media/<name>": either replacement leaves
    // the same text.
    static const std::vector<std::string_view> folders{"/Users/", "/home/", "/media/",
                                                       "/run/media/"};
    return folders;
}

const std::vector<std::string>& PrivacyRedactor::knownHomeFolders()
{
    // "Videos" is where a Linux home keeps what "Movies" holds elsewhere.
    static const std::vector<std::string> folders{"Downloads",
                                                  "Documents",
                                                  "Desktop",
                                                  "Pictures",
                                                  "Movies",
                                                  "Videos",
                                                  "Music",
                                                  "Public",
                                                  "Library/Mobile Documents",
                                                  "Library/CloudStorage",
                                                  "Library/Messages",
                                                  "Library/Mail"};
    return folders;
}

std::string PrivacyRedactor::redact(std::string_view input) const
{
    return redacted(input, true);
}

std::string PrivacyRedactor::redactProgramText(std::string_view input) const
{
    return redacted(input, false);
}

std::string PrivacyRedactor::redacted(std::string_view input, bool replacesNames) const
{
    std::string text(input);
    if (!homePath.empty() && homePath != "/") {
        replacePath(text, homePath, "~");
    }
    if (!userName.empty()) {
        for (const std::string_view folder : accountFolders()) {
            replacePath(text, std::string(folder) + userName, std::string(folder) + "<user>");
        }
    }

    // Quick tests on the bytes spare the conversion and the regular
    // expressions for the many texts (recipe ids, sizes, most paths) that
    // cannot hold anything to replace. None of them misses a match.
    const bool mayHoldUuid = mayHoldUuidText(text);
    const bool mayHoldSerial = mayHoldSerialText(text);
    const bool hasFullName = replacesNames && fullUserName && graphemeCount(*fullUserName) >= 3;
    const bool hasUserWord = replacesNames && graphemeCount(userName) >= 3;
    const bool mayHoldName =
        (replacesNames && std::ranges::any_of(hostNames, [&](const std::string& name) {
             return mayHoldNameText(text, name);
         })) ||
        (hasFullName && mayHoldNameText(text, *fullUserName)) || (hasUserWord && mayHoldNameText(text, userName));
    if (text.empty() || (!mayHoldUuid && !mayHoldSerial && !mayHoldName)) {
        return isValidUtf8(text) ? text : displayText(text);
    }

    icu::UnicodeString value = unicode(text);
    if (mayHoldUuid && uuidPattern()) {
        replaceMatches(value, *uuidPattern(), icu::UnicodeString(u"<id>"));
    }
    if (mayHoldSerial && serialPattern()) {
        replaceMatches(value, *serialPattern(), icu::UnicodeString(u"<serial>"));
    }
    // The names, longest first so that a name inside a longer one (the user
    // "ann" in the host "ann-laptop", a host name in its ".local" form) never
    // leaves the rest of the longer one behind; names of equal length keep
    // the order hosts, full name, login name. Each is replaced ignoring case
    // and only as a whole word: the host "mac" leaves "macOS" alone.
    struct Name {
        std::size_t length;
        const std::string* text;
        bool isHost;
    };
    std::vector<Name> names;
    for (const std::string& name : hostNames) {
        if (replacesNames) {
            names.push_back({graphemeCount(name), &name, true});
        }
    }
    if (hasFullName) {
        names.push_back({graphemeCount(*fullUserName), &*fullUserName, false});
    }
    if (hasUserWord) {
        names.push_back({graphemeCount(userName), &userName, false});
    }
    std::ranges::stable_sort(names, std::greater<>{}, &Name::length);
    icu::UnicodeString thisComputer;
    if (replacesNames && !hostNames.empty()) {
        // A replacement reads "$" and "\\" as its own syntax; the shown text
        // is taken literally.
        thisComputer = unicode(localized(
            "<this Mac>", "Stands for the computer's name in a report that leaves out private "
                          "details"));
        thisComputer.findAndReplace(icu::UnicodeString(u"\\"), icu::UnicodeString(u"\\\\"))
            .findAndReplace(icu::UnicodeString(u"$"), icu::UnicodeString(u"\\$"));
    }
    icu::UnicodeString folded;
    bool foldedIsCurrent = false;
    for (const Name& name : names) {
        if (!foldedIsCurrent) {
            folded = value;
            folded.foldCase();
            foldedIsCurrent = true;
        }
        if (!mayContain(folded, *name.text)) {
            continue;
        }
        const auto pattern = namePattern(*name.text);
        if (!pattern) {
            continue;
        }
        const icu::UnicodeString before = value;
        replaceMatches(value, *pattern, name.isHost ? thisComputer : icu::UnicodeString(u"<user>"));
        foldedIsCurrent = value == before;
    }
    std::string result;
    value.toUTF8String(result);
    return result;
}

std::string PrivacyRedactor::displayPath(std::string_view path) const
{
    std::string rewritten(path);
    if (!homePath.empty() && homePath != "/") {
        rewritten = PathContext{.home = homePath}.abbreviate(path);
        if (rewritten == "~") {
            return rewritten;
        }
    }
    if (!rewritten.starts_with("~/")) {
        return redact(rewritten);
    }
    const std::string_view rest = std::string_view(rewritten).substr(2);
    for (const std::string& folder : knownHomeFolders()) {
        if (rest == folder) {
            return "~/" + folder;
        }
        if (rest.starts_with(folder) && rest.substr(folder.size()).starts_with('/')) {
            return "~/" + folder + "/<file>";
        }
    }
    const std::vector<std::string> pieces = pathComponents(rest);
    const std::size_t kept = !pieces.empty() && pieces.front() == "Library" ? 3 : 2;
    std::string shortened = "~/";
    for (std::size_t index = 0; index < pieces.size() && index < kept; ++index) {
        shortened += (index == 0 ? "" : "/") + pieces[index];
    }
    if (pieces.size() > kept) {
        shortened += "/\u2026";
    }
    return redact(shortened);
}

} // namespace korvane
