#include "games/KeyValues.h"

#include <gtest/gtest.h>
#include <random>

namespace korvane::KeyValues::key_values_test {
namespace {

Node object(std::vector<Entry> entries)
{
    return Node{std::move(entries)};
}

Node value(std::string text)
{
    return Node{std::move(text)};
}

TEST(KeyValuesTest, readsQuotedAndBareDocumentsIntoTheSameTree)
{
    const Node expected = object({{"AppState", object({{"appid", value("10")}})}});
    EXPECT_EQ(parse(R"("AppState" { "appid" "10" })"), expected);
    EXPECT_EQ(parse("AppState\n{\n\tappid 10\n}\n"), expected);
    EXPECT_EQ(parse("// header\n\"AppState\" {\"appid\" \"10\"}"), expected);
}

TEST(KeyValuesTest, keepsRepeatedKeysAndLooksUpTheFirstWithCaseIgnored)
{
    const auto document = parse(R"("a" "b" "a" "c" "g" {} "G" "later")");
    ASSERT_TRUE(document);
    ASSERT_EQ(document->object()->size(), 4u);
    EXPECT_EQ(document->valueForKey("A"), "b");
    EXPECT_EQ(document->valueForKey("g"), std::nullopt) << "the first match is a group";
    EXPECT_EQ(document->valueForKey("missing"), std::nullopt);
    EXPECT_EQ(document->entryForKey("g")->object()->size(), 0u);
}

TEST(KeyValuesTest, readsEscapesCommentsAndCharactersAsAPersonSeesThem)
{
    struct Case {
        const char* name;
        std::string text;
        std::optional<Node> expected;
    };
    const Case cases[] = {
        {"escapes", R"("k" "a\nb\qc\\d\te")", object({{"k", value("a\nbqc\\d\te")}})},
        {"escaped quote", R"("k" "say \"hi\"")", object({{"k", value("say \"hi\"")}})},
        {"slashes inside a bare token", "k a//b", object({{"k", value("a//b")}})},
        {"comment line then an entry", "// note\nk v", object({{"k", value("v")}})},
        {"braces inside quotes", R"("k" "{}//")", object({{"k", value("{}//")}})},
        {"a CR LF ends a comment", "// note\r\nk v\r\n", object({{"k", value("v")}})},
        {"a combining accent after a quote is a key alone", "\"k\" \"e\"\xCC\x81", std::nullopt},
        {"a combining accent after a quote starts the next key", "\"k\" \"e\"\xCC\x81 v",
         object({{"k", value("e")}, {"\xCC\x81", value("v")}})},
        {"an escaped character beyond ASCII", "\"k\" \"\\\xC3\xA9\"",
         object({{"k", value("\xC3\xA9")}})},
        {"a lone carriage return does not end a comment", "// a\rk v\nx y",
         object({{"x", value("y")}})},
        {"ill-formed UTF-8 in a bare token", "k \xC3(", object({{"k", value("\xC3(")}})},
        {"a NUL in a quoted value", std::string("\"k\" \"\0\"", 7), std::nullopt},
        {"a NUL in a bare key", std::string("k\0 v", 4), std::nullopt},
        {"a NUL in a comment", std::string("// \0\nk v", 8), std::nullopt},
        {"unicode white space", "k\xE2\x80\x83v", object({{"k", value("v")}})},
        {"empty", "", std::nullopt},
        {"only white space", " \n\t\r\n", std::nullopt},
        {"only a comment", "// nothing", std::nullopt},
        {"unclosed quote", R"("k" "v)", std::nullopt},
        {"lone backslash at the end", "\"k\" \"v\\", std::nullopt},
        {"escape at the very end", "\"k\" \"v\\n", std::nullopt},
        {"key then close", R"("k" "v" })", std::nullopt},
        {"missing close", R"("k" { "a" "b" )", std::nullopt},
        {"starts with a brace", R"({ "a" "b" })", std::nullopt},
        {"key alone", "k", std::nullopt},
        {"key before a close", R"("g" { "k" })", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse(c.text), c.expected);
    }
}

TEST(KeyValuesTest, refusesNestingDeeperThanItReadsSafely)
{
    const auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) {
            text += "k {";
        }
        text += "a b";
        text.append(static_cast<std::size_t>(depth), '}');
        return text;
    };
    EXPECT_TRUE(parse(nested(maximumDepth)));
    EXPECT_FALSE(parse(nested(maximumDepth + 1)));
    EXPECT_FALSE(parse(nested(200'000))) << "no stack is exhausted";
}

// The reader's time grows with the text's length alone: a megabyte of
// openings, of quotes or of entries is read (or refused) in one pass.
TEST(KeyValuesTest, readsAMegabyteOfAnyShape)
{
    const std::size_t megabyte = 1'000'000;
    EXPECT_EQ(parse(std::string(megabyte, '{')), std::nullopt);
    EXPECT_EQ(parse("k \"" + std::string(megabyte, 'v')), std::nullopt) << "never closed";
    EXPECT_EQ(parse("k " + std::string(megabyte, '"')), std::nullopt);
    EXPECT_EQ(parse(std::string(megabyte, '}')), std::nullopt);

    std::string entries = "\"libraryfolders\"\r\n{\r\n";
    std::size_t written = 0;
    while (entries.size() < megabyte) {
        entries += "\t\"" + std::to_string(written++) + "\"\t\"caf\xC3\xA9 \\\"x\\\"\"\r\n";
    }
    entries += "}\r\n";
    const auto document = parse(entries);
    ASSERT_TRUE(document);
    const Node* folders = document->entryForKey("libraryfolders");
    ASSERT_TRUE(folders && folders->object());
    ASSERT_EQ(folders->object()->size(), written);
    EXPECT_EQ(folders->object()->back(),
              (Entry{std::to_string(written - 1), value("caf\xC3\xA9 \"x\"")}));
}

// Random mutations of real-looking files: the reader gives a tree or none,
// never crashes or reads out of bounds (the sanitizers watch).
TEST(KeyValuesTest, survivesRandomMutationsOfRealFiles)
{
    const std::vector<std::string> corpus{
        "\"AppState\"\n{\n\t\"appid\"\t\t\"730\"\n\t\"name\"\t\t\"Counter\"\n\t\"installdir\"\t"
        "\"Counter\"\n\t\"SizeOnDisk\"\t\"1234\"\n\t\"StateFlags\"\t\"4\"\n}\n",
        "\"libraryfolders\"\r\n{\r\n\t\"0\"\r\n\t{\r\n\t\t\"path\"\t\t\"/home/a/Steam\"\r\n\t\t"
        "\"apps\"\r\n\t\t{\r\n\t\t\t\"228980\"\t\t\"1\"\r\n\t\t}\r\n\t}\r\n}\r\n",
        "// comment \xC3\xA9\nk \"v\\\"\" g { h i }",
    };
    const std::string alphabet = "{}\"\\/ \n\r\tkv0\xC3\xA9\xCC\x81";
    std::mt19937 random(20261216);
    int trees = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = corpus[static_cast<std::size_t>(round) % corpus.size()];
        const int mutations = 1 + static_cast<int>(random() % 8);
        for (int m = 0; m < mutations && !text.empty(); ++m) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
            case 0:
                text[at] = alphabet[random() % alphabet.size()];
                break;
            case 1:
                text.erase(at, 1 + random() % 3);
                break;
            default:
                text.insert(at, 1, alphabet[random() % alphabet.size()]);
                break;
            }
        }
        trees += parse(text).has_value() ? 1 : 0;
    }
    EXPECT_GT(trees, 0);
}

} // namespace
} // namespace korvane::KeyValues::key_values_test
