#include "text/TextLanguage.h"

#include "testing/CatalogueGuard.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane::text_language_test {
namespace {

using testing::CatalogueGuard;

using Names = std::vector<std::string>;

TEST(TextLanguageTest, lowercasingOfCommonNounsByLanguage)
{
    struct Case {
        const char* code;
        bool lowercases;
    };
    const Case cases[] = {
        {"de", false}, {"de-CH", false}, {"ja", false}, {"en", true}, {"fr", true}, {"pt-BR", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(TextLanguage::lowercasesCommonNouns(c.code), c.lowercases);
    }
}

TEST(TextLanguageTest, codeIsTheCataloguesLanguage)
{
    {
        CatalogueGuard none("");
        EXPECT_EQ(TextLanguage::code(), "en");
        EXPECT_TRUE(TextLanguage::lowercasesCommonNouns());
    }
    {
        CatalogueGuard unnamed("", R"({"Localizable": {}})");
        EXPECT_EQ(TextLanguage::code(), "en");
    }
    {
        CatalogueGuard german("de-CH", R"({"Localizable": {}})");
        EXPECT_EQ(TextLanguage::code(), "de-CH");
        EXPECT_FALSE(TextLanguage::lowercasesCommonNouns());
    }
}

TEST(TextLanguageTest, listsInEnglish)
{
    CatalogueGuard english("en");
    struct Case {
        const char* name;
        Names names;
        std::string pairList;
        std::string nameList;
    };
    const Case cases[] = {
        {"none", {}, "", ""},
        {"one", {"Photos"}, "Photos", "Photos"},
        {"two", {"Mail", "Messages"}, "Mail and Messages", "Mail, Messages"},
        {"three",
         {"Photos", "Mail", "Messages"},
         "Photos, Mail and Messages",
         "Photos, Mail, Messages"},
        {"four", {"A", "B", "C", "D"}, "A, B, C and D", "A, B, C, D"},
        {"names are not patterns",
         {"%@", "50% off", "%lld"},
         "%@, 50% off and %lld",
         "%@, 50% off, %lld"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextLanguage::pairList(c.names), c.pairList);
        EXPECT_EQ(TextLanguage::nameList(c.names), c.nameList);
    }

    const Names two{"Photos", "Mail"};
    EXPECT_EQ(TextLanguage::shortList(two, 0), "Photos \u00b7 Mail");
    EXPECT_EQ(TextLanguage::shortList(two, -2), "Photos \u00b7 Mail");
    EXPECT_EQ(TextLanguage::shortList(two, 3), "Photos \u00b7 Mail \u00b7 and 3 more");
    EXPECT_EQ(TextLanguage::shortList(Names{"Photos"}, 1), "Photos \u00b7 and 1 more");
}

TEST(TextLanguageTest, listsUseTheCatalogue)
{
    CatalogueGuard german("de", R"({"Localizable": {
        "%@ and %@": "%@ und %@",
        "%@, %@": "%@; %@",
        "%@ · and %lld more": "%@ · und %lld weitere"}})");
    const Names names{"Fotos", "Mail", "Nachrichten"};
    EXPECT_EQ(TextLanguage::pairList(names), "Fotos; Mail und Nachrichten");
    EXPECT_EQ(TextLanguage::nameList(names), "Fotos; Mail; Nachrichten");
    EXPECT_EQ(TextLanguage::shortList(names, 2), "Fotos · Mail · Nachrichten · und 2 weitere");
}

} // namespace
} // namespace korvane::text_language_test
