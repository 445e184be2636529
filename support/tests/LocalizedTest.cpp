/*
 * Checks how a shown text is found and filled in: first the translator's catalogue, then the
 * platform's wording, then the English text in the call. The text found is a pattern, whose
 * placeholders take the arguments, and for plurals the count picks the form first. Which catalogue
 * and wording are installed is state shared by the whole process, so the tests set it through
 * guards that live for a scope. Without a guard a test runs with the Linux wording that its
 * executable starts with.
 */
#include "support/Localized.h"

#include "support/LinuxWording.h"
#include "testing/CatalogueGuard.h"
#include "testing/WordingGuard.h"

#include <gtest/gtest.h>
#include <string>

namespace korvane::localized_test {
namespace {

using testing::CatalogueGuard;
using testing::WordingGuard;

TEST(LocalizedTest, formatTextFillsPlaceholdersAndKeepsTheOnesItCannotFill)
{
    struct Case {
        const char* label;
        const char* pattern;
        std::vector<TextArgument> arguments;
        const char* expected;
    };
    // A numbered placeholder doesn't move the count of the plain ones: in "%2$@ %@" the second
    // still takes the first argument, giving "b a". Positions start at 1, and one that is zero,
    // too high or too long for an integer leaves the placeholder as written. Filled-in text isn't
    // scanned again, so an argument "%@" stays "%@" and the next argument goes to the next
    // placeholder. An unknown conversion such as %s uses up no argument.
    const Case cases[] = {
        {"in order", "%@ uses %lld GB", {std::string("Mail"), std::int64_t{12}}, "Mail uses 12 GB"},
        {"every integer form",
         "%d/%ld/%lld",
         {std::int64_t{1}, std::int64_t{-2}, std::int64_t{3}},
         "1/-2/3"},
        {"positions reorder",
         "%2$@ before %1$@",
         {std::string("a"), std::string("b")},
         "b before a"},
        {"one argument twice", "%1$@ and %1$@", {std::string("x")}, "x and x"},
        {"position then next in order", "%2$@ %@", {std::string("a"), std::string("b")}, "b a"},
        {"integer limits",
         "%lld %lld",
         {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()},
         "-9223372036854775808 9223372036854775807"},
        {"percent sign", "100%% of %@", {std::string("disk")}, "100% of disk"},
        {"missing argument stays", "%@ and %@", {std::string("one")}, "one and %@"},
        {"missing position stays", "%3$lld left", {std::int64_t{1}}, "%3$lld left"},
        {"position zero stays", "%0$@", {std::string("a")}, "%0$@"},
        {"position past any integer stays",
         "%99999999999999999999999$@",
         {std::string("a")},
         "%99999999999999999999999$@"},
        {"extra arguments are ignored", "%@", {std::string("a"), std::string("b")}, "a"},
        {"unknown conversion is literal", "%s %@ %", {std::string("a")}, "%s a %"},
        {"argument with its own percent", "%@ %@", {std::string("%@"), std::string("b")}, "%@ b"},
        {"no placeholders", "plain", {}, "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(formatText(c.pattern, c.arguments), c.expected);
    }
}

TEST(LocalizedTest, lookupsUseTheCatalogueAndFallBackToEnglish)
{
    // With no translation the key is the answer, as it is itself the English text.
    EXPECT_EQ(localized("Scan", "A button"), "Scan");
    EXPECT_EQ(textLanguageCode(), "en");

    // localized looks in the "Localizable" table; other tables are reached by name through
    // localizedInTable. The usage line shows why positions exist: German puts the size first, so
    // from "Mail" and 3 the pattern "%2$lld GB belegt %1$@" makes "3 GB belegt Mail" while the
    // caller keeps its argument order.
    CatalogueGuard catalogue("de", R"({
        "Localizable": {"Scan": "Scannen", "%@ uses %lld GB": "%2$lld GB belegt %1$@"},
        "Rules": {"Browser caches": "Browser-Caches"}
    })");
    EXPECT_EQ(textLanguageCode(), "de");
    EXPECT_EQ(localized("Scan", "A button"), "Scannen");
    EXPECT_EQ(localized("Not translated", "A label"), "Not translated");
    EXPECT_EQ(localized("%@ uses %lld GB", "A usage line", {std::string("Mail"), std::int64_t{3}}),
              "3 GB belegt Mail");
    EXPECT_EQ(localizedInTable("Rules", "Browser caches"), "Browser-Caches");
    EXPECT_EQ(localizedInTable("Rules", "Scan"), "Scan") << "tables do not mix";
    // A table that isn't there acts like a missing key and gives the key back.
    EXPECT_EQ(localizedInTable("Missing", "Scan"), "Scan");
}

TEST(LocalizedTest, cataloguesThatCannotBeReadAreRejected)
{
    struct Case {
        const char* label;
        const char* json;
        DecodingError::Kind kind;
    };
    // An entry is either a text or an object of plural forms. The forms must include "other",
    // because that is the one used when the form a count needs is absent. One bad entry makes the
    // whole catalogue fail to load.
    const Case cases[] = {
        {"not JSON", "{", DecodingError::Kind::dataCorrupted},
        {"plural without other", R"({"Localizable": {"k": {"one": "x"}}})",
         DecodingError::Kind::keyNotFound},
        {"number as text", R"({"Localizable": {"k": 3}})", DecodingError::Kind::typeMismatch},
        {"table is not an object", R"({"Localizable": []})", DecodingError::Kind::typeMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto catalogue = TextCatalogue::fromJsonText("en", c.json);
        ASSERT_FALSE(catalogue.has_value());
        EXPECT_EQ(catalogue.error().kind, c.kind) << catalogue.error().description();
    }
}

TEST(LocalizedTest, englishPluralsWithoutACatalogue)
{
    struct Case {
        std::int64_t count;
        const char* expected;
    };
    // Only 1 takes the singular; 0 and -1 read as plurals.
    const Case cases[] = {{1, "1 file in Downloads"},
                          {0, "0 files in Downloads"},
                          {2, "2 files in Downloads"},
                          {-1, "-1 files in Downloads"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        // The count is the first argument and the listed ones follow it, so %lld takes the count
        // and %@ takes "Downloads".
        EXPECT_EQ(localizedPlural("%lld file in %@", "%lld files in %@", c.count, "A file count",
                                  {std::string("Downloads")}),
                  c.expected);
    }
}

// Polish and Russian pick among one, few and many by the last digits, which
// an "is it 1?" rule gets wrong for 2, 5, 12, 21, 22 and 112.
TEST(LocalizedTest, pluralFormsFollowTheLanguagesRules)
{
    struct Case {
        std::int64_t count;
        const char* polish;
        const char* russian;
    };
    // The two languages part at 21 and 1001: Russian goes back to the "one" form, Polish takes
    // "many". Both take "few" for 22 but "many" for 12 and 112, because the last two digits 12 are
    // an exception to the rule for a final 2.
    const Case cases[] = {
        {1, "1 plik", "1 файл"},           {2, "2 pliki", "2 файла"},
        {4, "4 pliki", "4 файла"},         {5, "5 plików", "5 файлов"},
        {12, "12 plików", "12 файлов"},    {21, "21 plików", "21 файл"},
        {22, "22 pliki", "22 файла"},      {0, "0 plików", "0 файлов"},
        {112, "112 plików", "112 файлов"}, {1001, "1001 plików", "1001 файл"},
    };
    {
        // A plural entry is found by the English plural pattern, "%lld files", never by the
        // singular. No Polish case expects the "other" form "pliku", so falling back to it by
        // mistake would show.
        CatalogueGuard catalogue("pl", R"({"Localizable": {"%lld files": {
            "one": "%lld plik", "few": "%lld pliki", "many": "%lld plików", "other": "%lld pliku"}}})");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.count);
            EXPECT_EQ(localizedPlural("%lld file", "%lld files", c.count, "A file count"),
                      c.polish);
        }
    }
    {
        // The Polish guard has ended with its block, so only one of the two catalogues is
        // installed at a time.
        CatalogueGuard catalogue("ru", R"({"Localizable": {"%lld files": {
            "one": "%lld файл", "few": "%lld файла", "many": "%lld файлов", "other": "%lld файла"}}})");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.count);
            EXPECT_EQ(localizedPlural("%lld file", "%lld files", c.count, "A file count"),
                      c.russian);
        }
    }
}

TEST(LocalizedTest, aPluralKeyWithoutTheNeededFormUsesOther)
{
    // In Polish 5 needs "many", which the first entry lacks, so "other" gives "plików: 5". The
    // second entry is a plain text and serves any count, even 1.
    CatalogueGuard catalogue("pl", R"({"Localizable": {
        "%lld files": {"one": "%lld plik", "other": "plików: %lld"},
        "%lld items": "elementów: %lld"}})");
    EXPECT_EQ(localizedPlural("%lld file", "%lld files", 1, "A file count"), "1 plik");
    EXPECT_EQ(localizedPlural("%lld file", "%lld files", 5, "A file count"), "plików: 5");
    EXPECT_EQ(localizedPlural("%lld item", "%lld items", 1, "An item count"), "elementów: 1");
    EXPECT_EQ(localizedPlural("%lld folder", "%lld folders", 1, "A folder count"), "1 folder")
        << "a key the catalogue lacks falls back to English";
}

// The platform's wording rewords the design's English; a translator's
// catalogue for another language still wins wherever it has the key, and the
// wording fills only what it lacks.
TEST(LocalizedTest, aTranslatorsCatalogueWinsOverTheWording)
{
    // The wording has the same JSON shape as a catalogue, with tables, plain texts and plural
    // forms, and is keyed by the design's English.
    WordingGuard wording(R"({
        "Localizable": {
            "Reveal in Finder": "Show in Files",
            "Nothing on your Mac was changed.": "Nothing on your computer was changed.",
            "Used storage grew %@ elsewhere on your Mac": "Used storage grew %@ elsewhere on your computer",
            "%lld Macs": {"one": "%lld computer", "other": "%lld computers"}
        },
        "Rules": {"Cloud storage files on this Mac": "Cloud storage files on this computer"}
    })");
    struct Case {
        const char* label;
        const char* text;
        const char* english; // with only the wording
        const char* german;  // with the two-entry catalogue as well
    };
    // The rows cover the four ways a key can be present or absent in the catalogue and the
    // wording. The table is run twice, before and after the German catalogue is installed.
    const Case cases[] = {
        {"both have it: the translation", "Reveal in Finder", "Show in Files", "Im Dateimanager zeigen"},
        {"only the translator", "Scan", "Scan", "Scannen"},
        {"only the wording", "Nothing on your Mac was changed.",
         "Nothing on your computer was changed.", "Nothing on your computer was changed."},
        {"neither", "Not reworded", "Not reworded", "Not reworded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(localized(c.text, ""), c.english);
    }
    EXPECT_EQ(textLanguageCode(), "en") << "the wording is no translation";
    // The wording replaces the pattern before the argument goes in, so its entry has to keep the
    // %@.
    EXPECT_EQ(localized("Used storage grew %@ elsewhere on your Mac", "", {std::string("4 GB")}),
              "Used storage grew 4 GB elsewhere on your computer");
    EXPECT_EQ(localizedWithKey("timeline.grew", "Used storage grew %@ elsewhere on your Mac", "",
                               {std::string("4 GB")}),
              "Used storage grew 4 GB elsewhere on your computer")
        << "the wording keys a named text by its English pattern";
    EXPECT_EQ(localizedInTable("Rules", "Cloud storage files on this Mac"),
              "Cloud storage files on this computer");
    // Unlike localized, this gives nullopt for a key that isn't found, so a caller can tell a
    // missing text from one that reads the same as its key.
    EXPECT_EQ(catalogueText("Rules", "Not there"), std::nullopt);

    // Made only now because the checks above need the wording alone. The wording guard is still in
    // scope, so both are installed from here on and a key that German lacks falls to the wording
    // before the design's English.
    CatalogueGuard catalogue("de", R"({"Localizable": {
        "Reveal in Finder": "Im Dateimanager zeigen", "Scan": "Scannen"}})");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(localized(c.text, ""), c.german);
    }
    EXPECT_EQ(textLanguageCode(), "de");
    // With both installed, the direct lookup prefers the translation as well.
    EXPECT_EQ(catalogueText("Localizable", "Reveal in Finder"), "Im Dateimanager zeigen");
}

// The wording is English whatever language is installed: its plural entries
// take the English forms, not those of the translator's language (Japanese
// has no "one": by its rules 1 would read "1 files").
TEST(LocalizedTest, theWordingsPluralsFollowEnglishRules)
{
    WordingGuard wording(R"({"Localizable": {
        "%lld files on your Mac": {"one": "%lld file on your computer", "other": "%lld files on your computer"}}})");
    // The catalogue has only "Scan", so the plural key is looked up in the wording while the
    // installed language is Japanese.
    CatalogueGuard catalogue("ja", R"({"Localizable": {"Scan": "\u30b9\u30ad\u30e3\u30f3"}})");
    struct Case {
        std::int64_t count;
        const char* expected;
    };
    // 11 is there because English goes by the whole number, not its last digit: only 1 itself
    // takes "one".
    const Case cases[] = {{0, "0 files on your computer"},
                          {1, "1 file on your computer"},
                          {2, "2 files on your computer"},
                          {11, "11 files on your computer"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(localizedPlural("%lld file on your Mac", "%lld files on your Mac", c.count, ""),
                  c.expected);
    }
}

// Without any wording the design's own texts are shown; the built-in Linux
// wording reads, and rewords the texts the programs show.
TEST(LocalizedTest, theBuiltInLinuxWordingRewordsTheDesignsTexts)
{
    // The result is either a wording or an error, so it is checked before it is used.
    const auto builtIn = readLinuxWording();
    ASSERT_TRUE(builtIn.has_value()) << builtIn.error().description();
    EXPECT_EQ(builtIn->languageCode(), "en");
    EXPECT_EQ(localized("Reveal in Finder", ""), "Show in Files")
        << "every test executable starts with the Linux wording";
    {
        // A guard made without a text leaves no wording installed, which brings the design's own
        // words back. The Linux wording is then installed by hand inside the same scope, so the
        // lookups after it test that call and not what the executable started with.
        WordingGuard none;
        EXPECT_EQ(localized("Reveal in Finder", ""), "Reveal in Finder");
        ASSERT_TRUE(installLinuxWording().has_value());
        EXPECT_EQ(localized("Nothing on your Mac was changed.", ""),
                  "Nothing on your computer was changed.");
        EXPECT_EQ(localized("Used storage shrank %@ elsewhere on your Mac", "",
                            {std::string("1 GB")}),
                  "Used storage shrank 1 GB elsewhere on your computer");
        // The key is the whole sentence, arrow included, so a change to the text in the design
        // needs the same change in the wording.
        EXPECT_EQ(localized("Choose Apple menu \u25B8 Restart. Nothing has changed.", ""),
                  "Restart the computer. Nothing has changed.");
    }
    // Runs after the guard has ended and needs the Linux wording in place again.
    EXPECT_EQ(localized("Show in Finder", ""), "Show in Files");
}

} // namespace
} // namespace korvane::localized_test
