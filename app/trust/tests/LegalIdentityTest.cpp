/*
 * Checks how a map of business facts becomes legal text: reading it from JSON, building the
 * identity sentence and the disclosure rows, filling {{...}} placeholders, and describing a stored
 * acceptance of the terms. Most tests hand a literal map straight to LegalIdentity, so their
 * results don't depend on what the build names. The documents test also uses LegalIdentity::main()
 * and follows the whole path from bundled text through filling to LegalMarkdown's blocks. The
 * acceptance test keeps state between its steps, in user defaults in a temporary folder, so those
 * steps can't be reordered.
 */
#include "trust/LegalIdentity.h"

#include "services/BundleInfo.h"
#include "services/UserDefaults.h"
#include "testing/TempDir.h"
#include "trust/LegalMarkdown.h"

#include <gtest/gtest.h>

namespace korvane::app::legal_identity_test {
namespace {

// Goes round parseValues(), so a test can give a value, such as an empty string, directly and
// without JSON around it.
LegalIdentity identity(std::map<std::string, std::string> values)
{
    return LegalIdentity{std::move(values)};
}

// A limited company with all that identitySentence() needs for its type. Two tests copy this map
// and change single keys, so a new or altered entry here can change the sentences and rows they
// expect.
const std::map<std::string, std::string> company{
    {"LEGAL_BUSINESS_NAME", "Acme Ltd"},    {"TRADING_NAME", "Korvane"},
    {"BUSINESS_TYPE", "private_limited_company"}, {"COMPANY_REGISTERED_IN", "England and Wales"},
    {"COMPANY_NUMBER", "01234567"},         {"REGISTERED_OFFICE", "1 High Street, London"},
};

TEST(LegalIdentity, readsOnlyTrimmedStringMembers)
{
    // Six members go in and two come out. The number, the null and the list are dropped for their
    // type, and "_comment" is dropped although it is a string.
    const LegalIdentity read = LegalIdentity::parseValues(R"({
        "_comment": "not a value", "TRADING_NAME": "  Korvane Pro \n", "COMPANY_NUMBER": 1234,
        "COUNTRY": "   ", "VAT_NUMBER": null, "LIST": ["a"]})");
    // COUNTRY stays in the map as "" after trimming. It is value() that treats an empty entry as
    // missing, so code that reads the map itself has to handle the empty string.
    EXPECT_EQ(read.values, (std::map<std::string, std::string>{{"COUNTRY", ""}, {"TRADING_NAME", "Korvane Pro"}}));
    EXPECT_EQ(read.value("COUNTRY"), std::nullopt) << "a value of only spaces is missing";
    EXPECT_EQ(read.placeholderValue("_comment"), std::nullopt) << "comments are no values";
    // Empty input, a top-level array, a cut-off object and a bare string all give an identity
    // without values. The values alone therefore don't tell a damaged file from one that names
    // nothing.
    for (const char* broken : {"", "[1, 2]", "{\"TRADING_NAME\": ", "\"text\""}) {
        EXPECT_TRUE(LegalIdentity::parseValues(broken).values.empty()) << broken;
    }
}

TEST(LegalIdentity, identitySentence)
{
    // Lays the changes over a fresh copy of company, so no case affects the next. A change can
    // blank a value with "" but can't remove its key.
    auto with = [](std::map<std::string, std::string> changes) {
        std::map<std::string, std::string> values = company;
        for (auto& [key, value] : changes) {
            values[key] = value;
        }
        return identity(values).identitySentence();
    };
    // A sentence that would need a value the build did not name is left
    // out whole: there is no sentence, never one with a placeholder.
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases{
        {identity({}).identitySentence(), std::nullopt},
        {with({{"BUSINESS_TYPE", "LLP"}}), std::nullopt},
        {with({}),
         "Korvane is a trading name of Acme Ltd, a company registered in England and Wales "
         "with number 01234567, whose registered office is at 1 High Street, London."},
        {with({{"TRADING_NAME", "Acme Ltd"}, {"COMPANY_NUMBER", ""}}), std::nullopt},
        {with({{"BUSINESS_TYPE", "llp"}, {"TRADING_NAME", "Acme Ltd"}}),
         "Acme Ltd, a limited liability partnership registered in England and Wales with number "
         "01234567, whose registered office is at 1 High Street, London."},
        {identity({{"LEGAL_BUSINESS_NAME", "Jo Bloggs"}, {"BUSINESS_TYPE", "sole_trader"}})
             .identitySentence(),
         std::nullopt},
        {identity({{"LEGAL_BUSINESS_NAME", "Jo Bloggs"},
                   {"BUSINESS_TYPE", "sole_trader"},
                   {"BUSINESS_ADDRESS", "3 Mill Lane"}})
             .identitySentence(),
         "Korvane is a trading name of Jo Bloggs, a sole trader whose business address is "
         "3 Mill Lane."},
        {identity({{"LEGAL_BUSINESS_NAME", "J & K"},
                   {"BUSINESS_TYPE", "partnership"},
                   {"BUSINESS_ADDRESS", "2 Mill Lane"}})
             .identitySentence(),
         "Korvane is a trading name of J & K, a partnership whose business address is 2 Mill "
         "Lane."},
    };
    // The business type is matched by case: "llp" gives a sentence and "LLP" gives none. When the
    // trading name equals the legal name, the "is a trading name of" part goes and the sentence
    // starts with "Acme Ltd, a limited liability partnership". Where no TRADING_NAME is given, as
    // for Jo Bloggs, "Korvane" is used. Sole traders and partnerships need BUSINESS_ADDRESS in
    // place of the registration details.
    for (const auto& [sentence, expected] : cases) {
        EXPECT_EQ(sentence, expected);
    }
}

TEST(LegalIdentity, disclosuresFollowTheBusinessType)
{
    // Keeps only the labels, in order, so the comparisons below fix which rows appear and their
    // sequence but not their values.
    auto labels = [](const LegalIdentity& value) {
        std::vector<std::string> result;
        for (const auto& row : value.disclosures()) {
            result.push_back(row.label);
        }
        return result;
    };
    std::map<std::string, std::string> values = company;
    // An address equal to the registered office gets no row of its own, so "Business address" is
    // absent from the first list. It appears in the second, where "2 Mill Lane" differs from the
    // office.
    values["BUSINESS_ADDRESS"] = values["REGISTERED_OFFICE"];
    values["COUNTRY"] = "UK";
    values["SUPPORT_EMAIL"] = "s@x";
    values["PRIVACY_EMAIL"] = "p@x";
    values["LEGAL_EMAIL"] = "l@x";
    EXPECT_EQ(labels(identity(values)),
              (std::vector<std::string>{"Trading name", "Registered name", "Business type", "Registered in",
                                        "Company number", "Registered office", "Country", "Support email",
                                        "Privacy email", "Legal email"}));
    values["VAT_NUMBER"] = "GB1";
    values["ICO_REGISTRATION_NUMBER"] = "ZA1";
    // The number still comes from COMPANY_NUMBER; only its label changes with the type, from
    // "Company number" to "LLP number".
    values["BUSINESS_TYPE"] = "llp";
    values["BUSINESS_ADDRESS"] = "2 Mill Lane";
    EXPECT_EQ(labels(identity(values)),
              (std::vector<std::string>{"Trading name", "Registered name", "Business type", "Registered in",
                                        "LLP number", "Registered office", "Business address", "Country",
                                        "Support email", "Privacy email", "Legal email", "VAT number",
                                        "Data protection registration"}));
    // Without a registered office its row is left out, never a placeholder.
    values.erase("REGISTERED_OFFICE");
    EXPECT_EQ(labels(identity(values)),
              (std::vector<std::string>{"Trading name", "Registered name", "Business type", "Registered in",
                                        "LLP number", "Business address", "Country", "Support email",
                                        "Privacy email", "Legal email", "VAT number",
                                        "Data protection registration"}));
    // Index 1 is the row after the trading name, which always comes first. The unrecognised type
    // "LLP" gives the label "Legal name", where "llp" above gives "Registered name".
    EXPECT_EQ(
        identity({{"BUSINESS_TYPE", "LLP"}, {"LEGAL_BUSINESS_NAME", "A"}}).disclosures()[1].label,
        "Legal name");

    // Rows the build named no value for are left out; the trading name is
    // always there.
    EXPECT_EQ(identity({{"COUNTRY", "UK"}}).disclosuresTable(),
              "| Detail | Value |\n|---|---|\n| Trading name | Korvane |\n| Country | UK |");
    EXPECT_EQ(identity({}).disclosuresTable(),
              "| Detail | Value |\n|---|---|\n| Trading name | Korvane |");
}

TEST(LegalIdentity, fillReplacesPlaceholdersInOnePass)
{
    // The value of COUNTRY contains its own placeholder. If filled text were scanned again, the
    // inner {{COUNTRY}} would be replaced too, so finding it unchanged in the results shows that
    // inserted values are left alone.
    const LegalIdentity value =
        identity({{"COUNTRY", "UK {{COUNTRY}}"}, {"SUPPORT_EMAIL", "help@example.com"}});
    // Spaces and tabs inside the braces are ignored, so "{{ COUNTRY\t}}" finds COUNTRY.
    // CONTACT_EMAIL is not in the map: its value is worked out from the other addresses, here the
    // support one.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"In {{ COUNTRY\t}}.", "In UK {{COUNTRY}}."},
        {"{{TRADING_NAME}} by {{CONTACT_EMAIL}}", "Korvane by help@example.com"},
        // A line that needs a missing value is left out, and only that line.
        {"Before.\n{{LEGAL_EMAIL}} and {{VAT_NUMBER}}\nAfter.", "Before.\nAfter."},
        // A key the identity file and the program don't know (misspelt)
        // stays as written, never taking its line away.
        {"Before.\n{{}} and {{PRIVACY_MAIL}}\nAfter.",
         "Before.\n{{}} and {{PRIVACY_MAIL}}\nAfter."},
        {"Sentence one.\nWrite to {{PRIVACY_EMAIL}}.\nSentence two.",
         "Sentence one.\nSentence two."},
        {"a {{COUNTRY and more", "a {{COUNTRY and more"},
        // A heading left with nothing under it goes with its lines; one with
        // content, or with a sub-heading that has some, stays.
        {"# Title\n\n## Contact\n\nWrite to {{LEGAL_EMAIL}}.\n\n## Next\n\nText.",
         "# Title\n\n## Next\n\nText."},
        {"## A\n### B\nWrite to {{LEGAL_EMAIL}}.\n<!-- a remark -->\n## C\nText.", "## C\nText."},
        {"## A\n### B\nIn {{ COUNTRY }}.", "## A\n### B\nIn UK {{COUNTRY}}."},
        // A rule ends a section: a heading whose lines all went goes, what
        // follows the rule stays.
        {"## 5. Contact\n\nWrite to {{LEGAL_EMAIL}}.\n\n---\n\nTerms version 1.",
         "---\n\nTerms version 1."},
    };
    // Removal works upwards through headings. In "## A", "### B", "Write to {{LEGAL_EMAIL}}." the
    // last line goes for want of a value, the HTML comment after it doesn't count as content, so B
    // is empty, and then so is A. Only "## C" and its text remain.
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(value.fill(text), expected) << text;
    }
    // Facts the program adds fill their placeholders; an empty one is none.
    EXPECT_EQ(value.fill("- {{USAGE_COUNTS}}\n- Reports.", {{"USAGE_COUNTS", "No counts."}}),
              "- No counts.\n- Reports.");
    EXPECT_EQ(value.fill("- {{USAGE_COUNTS}}\n- Reports.", {{"USAGE_COUNTS", ""}}), "- Reports.");
    // A program fact the caller gave no value is known, and its line goes.
    EXPECT_EQ(value.fill("- {{UPDATE_CHECK}}\n- Reports."), "- Reports.");
    // Whether a key is known decides what fill() does when there is no value for it: the line of a
    // known key is removed, while an unknown key stays visible in the text, where a misspelling
    // can be noticed.
    EXPECT_TRUE(LegalIdentity::isKnownPlaceholder("PRIVACY_EMAIL"));
    EXPECT_TRUE(LegalIdentity::isKnownPlaceholder("TERMS_VERSION"));
    // Being listed among the facts makes a key known, even with an empty value.
    EXPECT_TRUE(LegalIdentity::isKnownPlaceholder("OWN_FACT", {{"OWN_FACT", ""}}));
    EXPECT_FALSE(LegalIdentity::isKnownPlaceholder("PRIVACY_MAIL"));
    EXPECT_EQ(identity({}).placeholderValue("CONTACT_EMAIL"), std::nullopt);
    // The legal address comes before the support address. With only SUPPORT_EMAIL set, as in the
    // fill cases above, that one is used, and with neither there is no value.
    EXPECT_EQ(identity({{"LEGAL_EMAIL", "l@x"}, {"SUPPORT_EMAIL", "s@x"}}).placeholderValue("CONTACT_EMAIL"),
              "l@x");
}

// Every compiled-in document reads and fills, also in a build that names no
// business: no placeholder (one of a misspelt key stays, and fails here) and
// no mark of one is left; a missing document shows its title and a sentence
// naming the contact, never an empty page.
TEST(LegalIdentity, documentsReadWithTheirPlaceholdersFilled)
{
    const LegalIdentity value = identity({{"SUPPORT_EMAIL", "help@example.com"}});
    const LegalIdentity::Facts facts{{"USAGE_COUNTS", "No usage counts."}};
    // The three identities are copied into the list, which lives until the loop ends, so the
    // reference stays valid.
    for (const LegalIdentity& built : {value, identity({}), LegalIdentity::main()}) {
        for (const LegalDocument document : allLegalDocuments) {
            // This has to be checked first. For a missing document documentText() returns a short
            // substitute with a heading and no placeholders, which would pass the checks that
            // follow.
            ASSERT_TRUE(bundledLegalDocument(document)) << rawValue(document);
            const std::string text = built.documentText(document, facts);
            EXPECT_EQ(text.find("{{"), std::string::npos) << text;
            EXPECT_EQ(text.find("OWNER INPUT"), std::string::npos) << text;
            EXPECT_EQ(text.find("unversioned"), std::string::npos) << text;
            const auto blocks = LegalMarkdown::parse(text);
            // Stops the test here on an empty result, because front() on an empty vector is
            // undefined behaviour.
            ASSERT_FALSE(blocks.empty());
            EXPECT_EQ(blocks.front().kind, LegalBlock::Kind::heading) << rawValue(document);
            for (const LegalBlock& block : blocks) {
                // Links with an allowed address lose their brackets in the HTML, so a "[" that is
                // left comes from bracketed text that is no link.
                const std::string shown = LegalMarkdown::inlineHtml(block.text);
                EXPECT_EQ(shown.find('['), std::string::npos) << shown;
            }
        }
    }
    // The Privacy Policy says what this copy sends.
    EXPECT_NE(value.documentText(LegalDocument::privacy, facts).find("No usage counts."),
              std::string::npos);
    // The Terms name their version, the documents' date.
    EXPECT_NE(LegalIdentity::main()
                  .documentText(LegalDocument::terms)
                  .find("Terms version " + legalTermsVersion() + "."),
              std::string::npos);
    // The third argument takes the place of the lookup of bundled texts. Returning no text for any
    // document forces the substitute page, which a complete build doesn't otherwise show.
    const std::string missing =
        value.documentText(LegalDocument::refunds, {}, [](LegalDocument) { return std::nullopt; });
    EXPECT_EQ(LegalMarkdown::parse(missing),
              (std::vector<LegalBlock>{
                  LegalBlock::heading(1, "Refunds and Cancellations"),
                  LegalBlock::paragraph("This copy of Korvane doesn't include this document. Contact "
                                        "help@example.com for a copy.")}));
    // Without a contact address the second sentence is left out whole, and the title and first
    // sentence remain.
    EXPECT_EQ(LegalMarkdown::parse(identity({}).documentText(
                  LegalDocument::refunds, {}, [](LegalDocument) { return std::nullopt; })),
              (std::vector<LegalBlock>{
                  LegalBlock::heading(1, "Refunds and Cancellations"),
                  LegalBlock::paragraph("This copy of Korvane doesn't include this document.")}));
}

TEST(LegalIdentity, acceptanceRecord)
{
    // Declared before the defaults, so it is destroyed after them and the folder outlives the
    // object that uses it.
    korvane::testing::TempDir folder;
    UserDefaults defaults(folder.path().string(), "test");
    EXPECT_EQ(acceptanceLine(defaults), "The Terms of Use haven't been accepted on this computer.");
    ASSERT_TRUE(defaults.set(acceptedTermsVersionDefaultsKey, "2026-01"));
    EXPECT_EQ(acceptanceLine(defaults), "The Terms of Use haven't been accepted on this computer.")
        << "a version without a date is no record to show";
    ASSERT_TRUE(defaults.set(acceptedTermsDateDefaultsKey, 1'767'000'000.0));
    EXPECT_EQ(acceptedTermsDate(defaults), Date::fromSecondsSince1970(1'767'000'000.0));
    // Only the start is compared, so the test doesn't depend on how the date is written out.
    EXPECT_TRUE(acceptanceLine(defaults).starts_with("You accepted the Terms of Use (version 2026-01) on "))
        << acceptanceLine(defaults);
    // A stored value of the wrong type reads as no date at all, not as 0, which would show as a
    // day in 1970.
    ASSERT_TRUE(defaults.set(acceptedTermsDateDefaultsKey, "yesterday"));
    EXPECT_EQ(acceptedTermsDate(defaults), std::nullopt);
}

} // namespace
} // namespace korvane::app::legal_identity_test
