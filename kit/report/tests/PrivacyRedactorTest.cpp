#include "report/PrivacyRedactor.h"

#include "paths/PathContext.h"
#include "testing/CatalogueGuard.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace korvane::privacy_redactor_test {
namespace {

struct RedactionCase {
    const char* name;
    std::string input;
    std::string expected;
};

class RedactionTest : public ::testing::TestWithParam<RedactionCase> {};

TEST_P(RedactionTest, replacesPersonalDetails)
{
    const PrivacyRedactor redactor("/Users/alice", "alice", "Alice Liddell",
                                   {"Alices-MacBook-Pro", "Alices-MacBook-Pro.local"});
    EXPECT_EQ(redactor.redact(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    PrivacyRedactor, RedactionTest,
    ::testing::Values(
        RedactionCase{"empty", "", ""},
        RedactionCase{"nothingPersonal", "42 GB in Caches, status ok",
                      "42 GB in Caches, status ok"},
        RedactionCase{"homeFolder", "/Users/alice/Desktop", "~/Desktop"},
        // Wherever the home stands, but only as a whole folder: not as the
        // start of a sibling's name.
        RedactionCase{"homeInsideAPath", "/Volumes/Data/Users/alice/x", "/Volumes/Data~/x"},
        RedactionCase{"homeAtTheEnd", "in /Users/alice: 3 files", "in ~: 3 files"},
        // The user's name as a word is still replaced.
        RedactionCase{"homeAsPrefixOfAName", "/Users/alice2 /Users/alice.old",
                      "/Users/alice2 /Users/<user>.old"},
        RedactionCase{"userNameIgnoringCase", "ALICE and Alice", "<user> and <user>"},
        RedactionCase{"userNameOnlyAsAWord", "alicetown and malice", "alicetown and malice"},
        RedactionCase{"fullName", "owner: alice liddell", "owner: <user>"},
        RedactionCase{"uuidInLowerCase", "id 123e4567-e89b-12d3-a456-426614174000.", "id <id>."},
        // The twelve-digit group is already gone when serials are looked for.
        RedactionCase{"uuidInUpperCase", "123E4567-E89B-12D3-A456-426614174000", "<id>"},
        RedactionCase{"serial", "serial C02XK1Y2JG5H here", "serial <serial> here"},
        RedactionCase{"serialInLowerCase", "c02xk1y2jg5h", "c02xk1y2jg5h"},
        RedactionCase{"serialWithoutDigit", "ABCDEFGHIJ", "ABCDEFGHIJ"},
        RedactionCase{"serialWithoutLetter", "1234567890", "1234567890"},
        RedactionCase{"serialTooLong", "C02XK1Y2JG5HX9", "C02XK1Y2JG5HX9"},
        // Longest name first: ".local" never stays behind.
        RedactionCase{"hostNameWithLocal", "ping alices-macbook-pro.local", "ping <this computer>"},
        RedactionCase{"hostName", "on ALICES-MACBOOK-PRO now", "on <this computer> now"}),
    [](const auto& info) { return std::string(info.param.name); });

// A name too short to be replaced as a word still goes where it names the
// account's own folder: the home's, and those where desktops mount its drives.
TEST(PrivacyRedactor, theAccountsFoldersGoWhateverTheNamesLength)
{
    const PrivacyRedactor redactor("/var/home/jo", "jo", std::nullopt, {});
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"drive under /media", "/media/jo/Photos/IMG_1.jpg", "/media/<user>/Photos/IMG_1.jpg"},
        {"drive under /run/media", "/run/media/jo/Photos/IMG_1.jpg",
         "/run/media/<user>/Photos/IMG_1.jpg"},
        {"the usual home", "/home/jo/Documents and /Users/jo",
         "/home/<user>/Documents and /Users/<user>"},
        {"the mount folder itself", "mounted in /media/jo, then", "mounted in /media/<user>, then"},
        {"a sibling's folder", "/media/joan/x /home/jo-old", "/media/joan/x /home/jo-old"},
        {"another place", "/mnt/jo/x", "/mnt/jo/x"},
        {"the home itself", "/var/home/jo/x", "~/x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(redactor.redact(c.input), c.expected) << c.name;
    }
    EXPECT_EQ(redactor.displayPath("/media/jo/Photos/IMG_1.jpg"), "/media/<user>/Photos/IMG_1.jpg");
}

TEST(PrivacyRedactor, homeThatIsAPrefixOfASiblingLeavesTheSiblingAlone)
{
    // The home "/home/al" is a prefix of the sibling "/home/alice", which is
    // not the user's.
    const PrivacyRedactor redactor("/home/al", "al", std::nullopt, {});
    EXPECT_EQ(redactor.redact("/home/alice/x and /home/al/x"), "/home/alice/x and ~/x");
    EXPECT_EQ(redactor.displayPath("/home/alice/Projects/app/build"),
              "/home/alice/Projects/app/build");
    EXPECT_EQ(redactor.displayPath("/home/al/Projects/app/build"), "~/Projects/app/…");
    // A two-letter user name is never replaced on its own.
    EXPECT_EQ(redactor.redact("al wrote this"), "al wrote this");
}

TEST(PrivacyRedactor, namesThatArePrefixesOfOtherNamesAllGo)
{
    // The user "ann" is a word inside the full name "Ann Annabel"; the host
    // "ann" is a prefix of "annex". Longer names are replaced first.
    const PrivacyRedactor redactor("/home/ann", "ann", "Ann Annabel", {"annex", "annex.local"});
    EXPECT_EQ(redactor.redact("Ann Annabel on annex.local and Ann"),
              "<user> on <this computer> and <user>");
}

// The name that stands for the computer is a shown text: a translation of it
// is put in literally, even with what a regular expression's replacement
// would read as a group ("$1") or an escape.
TEST(PrivacyRedactor, theComputersStandInNameIsTakenLiterally)
{
    testing::CatalogueGuard catalogue("fr", R"({"Localizable": {"<this Mac>": "<cet ordinateur $1 \\ $>"}})");
    const PrivacyRedactor redactor("/home/ann", "ann", "Ann Annabel", {"annex"});
    EXPECT_EQ(redactor.redact("ping annex now"), "ping <cet ordinateur $1 \\ $> now");
}

TEST(PrivacyRedactor, shortNamesAndTheRootHomeDoNotReplace)
{
    const PrivacyRedactor redactor("/", "jo", "Jo", {"x", "ab"});
    EXPECT_EQ(redactor.homePath, "/");
    EXPECT_EQ(redactor.hostNames, std::vector<std::string>{"ab"}) << "one-letter names are dropped";
    EXPECT_EQ(redactor.redact("/Users/jo/x by Jo on AB"), "/Users/<user>/x by Jo on <this computer>");
}

TEST(PrivacyRedactor, trailingSlashesOfTheHomeAreDropped)
{
    EXPECT_EQ(PrivacyRedactor("/Users/demo/", "demo", std::nullopt, {}).homePath, "/Users/demo");
    EXPECT_EQ(PrivacyRedactor("//", "demo", std::nullopt, {}).homePath, "/");
}

TEST(PrivacyRedactor, userNameWithPatternCharactersIsLiteral)
{
    const PrivacyRedactor redactor("/home/a.b+c", "a.b+c", std::nullopt, {});
    EXPECT_EQ(redactor.redact("by a.b+c, not axb+c"), "by <user>, not axb+c");
}

// Names are words: a host, full or login name inside a longer word stays,
// whatever characters the name is made of, and of two names the longer goes
// first whichever kind each is.
TEST(PrivacyRedactor, namesAreReplacedOnlyAsWholeWordsLongestFirst)
{
    struct Case {
        const char* name;
        PrivacyRedactor redactor;
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"hostInsideAWord", PrivacyRedactor("/home/x", "x", std::nullopt, {"mac"}),
         "macOS on MAC, mac-mini", "macOS on <this computer>, <this computer>-mini"},
        {"twoCharacterUser", PrivacyRedactor("/home/al", "al", "Al", {}),
         "al and Al in /Users/al/x", "al and Al in /Users/<user>/x"},
        {"userEndingInAPatternCharacter", PrivacyRedactor("/home/x", "bob$", std::nullopt, {}),
         "by bob$ and BOB$, not bob$x", "by <user> and <user>, not bob$x"},
        {"userWithGroupAndEscapeCharacters", PrivacyRedactor("/home/x", "a(b)\\c", std::nullopt, {}),
         "owner a(b)\\c; ab\\c", "owner <user>; ab\\c"},
        {"userWithAlternation", PrivacyRedactor("/home/x", "al|bo", std::nullopt, {}),
         "al and bo and al|bo", "al and bo and <user>"},
        // The user's name holds the host's: the longer name goes first, so
        // no "<this computer>" is left inside what was the user's name.
        {"userLongerThanHost", PrivacyRedactor("/home/x", "ann-pc-admin", std::nullopt, {"ann-pc"}),
         "ann-pc-admin on ann-pc", "<user> on <this computer>"},
        {"nonAsciiName", PrivacyRedactor("/home/x", "zoé", "Zoé Ärger", {}),
         "ZOÉ ÄRGER and zoé, zoéx", "<user> and <user>, zoéx"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.redactor.redact(c.input), c.expected) << c.name;
    }
}

// Korvane's own text loses the paths and identifiers redact() takes out, but
// never a word: an account named after a word of its sentences ("data",
// "demo") leaves those sentences whole, while its folders still go.
TEST(PrivacyRedactor, programTextKeepsItsWordsAndLosesPathsAndIdentifiers)
{
    struct Case {
        const char* name;
        PrivacyRedactor redactor;
        std::string input;
        std::string ownText;  // redactProgramText
        std::string outside;  // redact
    };
    const std::vector<Case> cases{
        {"demoAccount", PrivacyRedactor("/home/demo", "demo", std::nullopt, {}),
         "Build 1, Demo Mode", "Build 1, Demo Mode", "Build 1, <user> Mode"},
        {"dataAccount", PrivacyRedactor("/home/data", "data", "Data Base", {"data-pc"}),
         "App data: 3 GB in /home/data/.config and /media/data/Disk on data-pc",
         "App data: 3 GB in ~/.config and /media/<user>/Disk on data-pc",
         "App <user>: 3 GB in ~/.config and /media/<user>/Disk on <this computer>"},
        {"identifiers", PrivacyRedactor("/home/ann", "ann", std::nullopt, {"annbox"}),
         "record 123e4567-e89b-12d3-a456-426614174000 of C02XK1Y2JG5H, ann on annbox",
         "record <id> of <serial>, ann on annbox", "record <id> of <serial>, <user> on <this computer>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.redactor.redactProgramText(c.input), c.ownText) << c.name;
        EXPECT_EQ(c.redactor.redact(c.input), c.outside) << c.name;
    }
}

TEST(PrivacyRedactor, placeholdersAreWordsLikeAnyOther)
{
    // The steps run in a fixed order, so a user called "user" is also
    // replaced inside the placeholder an earlier step wrote.
    const PrivacyRedactor redactor("/Users/user", "user", std::nullopt, {});
    EXPECT_EQ(redactor.redact("/Users/user"), "~");
    EXPECT_EQ(redactor.redact("/Volumes/x/Users/user/a"), "/Volumes/x~/a");
    const PrivacyRedactor other("/home/someone", "user", std::nullopt, {});
    EXPECT_EQ(other.redact("/Users/user"), "/Users/<<user>>");
}

TEST(PrivacyRedactor, invalidUtf8IsRepaired)
{
    const PrivacyRedactor redactor("/home/alice", "alice", std::nullopt, {});
    EXPECT_EQ(redactor.redact("/home/alice/caf\xE9"), "~/caf\uFFFD");
}

TEST(PrivacyRedactor, displayPathShortensPathsBelowTheHome)
{
    const PrivacyRedactor redactor("/Users/alice", "alice", std::nullopt, {});
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/Users/alice", "~"},
        {"/Users/alice/Documents", "~/Documents"},
        {"/Users/alice/Documents/Taxes/2024.pdf", "~/Documents/<file>"},
        {"/Users/alice/Library/Mail/V10/x.emlx", "~/Library/Mail/<file>"},
        {"/Users/alice/Library/Caches/com.example.app/data", "~/Library/Caches/com.example.app/…"},
        {"/Users/alice/Library", "~/Library"},
        {"/Users/alice/Library/Application Support/Foo/Bar/baz",
         "~/Library/Application Support/Foo/…"},
        {"/Users/alice/Projects/app/build", "~/Projects/app/…"},
        {"/Users/alice/.Trash", "~/.Trash"},
        {"/Library/Caches/com.example", "/Library/Caches/com.example"},
        {"~/Downloads/setup.dmg", "~/Downloads/<file>"},
        {"/Users/alice/Videos/holiday.mkv", "~/Videos/<file>"},
        // What stays is still redacted.
        {"/Users/alice/alice-notes/x/y", "~/<user>-notes/x/…"},
        {"/srv/share/alice/report.txt", "/srv/share/<user>/report.txt"},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(redactor.displayPath(path), expected) << path;
    }
}

TEST(PrivacyRedactor, namesThisMachinesUserAndHost)
{
    const PrivacyRedactor redactor = PrivacyRedactor::current();
    EXPECT_EQ(redactor.homePath, PathContext::current().home);
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(redactor.userName, account->pw_name);
    if (redactor.fullUserName) {
        EXPECT_FALSE(redactor.fullUserName->empty());
        EXPECT_EQ(redactor.fullUserName->find(','), std::string::npos);
    }
    std::array<char, 256> host{};
    ASSERT_EQ(::gethostname(host.data(), host.size() - 1), 0);
    const std::string name(host.data());
    const std::string shortName = name.substr(0, name.find('.'));
    if (shortName.size() >= 2) {
        EXPECT_TRUE(std::ranges::count(redactor.hostNames, shortName));
        EXPECT_TRUE(std::ranges::count(redactor.hostNames, shortName + ".local"));
        EXPECT_TRUE(std::ranges::count(redactor.hostNames, name));
        EXPECT_EQ(redactor.redact("host " + name + " here"), "host <this computer> here");
    }
    EXPECT_EQ(redactor.redact(redactor.homePath + "/notes"), "~/notes");
}

} // namespace
} // namespace korvane::privacy_redactor_test
