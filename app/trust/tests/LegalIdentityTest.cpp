#include "trust/LegalIdentity.h"

#include "services/UserDefaults.h"
#include "testing/TempDir.h"
#include "trust/LegalMarkdown.h"

#include <gtest/gtest.h>

namespace korvane::app::legal_identity_test {
namespace {

LegalIdentity identity(std::map<std::string, std::string> values)
{
    return LegalIdentity{std::move(values)};
}

const std::map<std::string, std::string> company{
    {"LEGAL_BUSINESS_NAME", "Acme Ltd"},    {"TRADING_NAME", "Korvane"},
    {"BUSINESS_TYPE", "private_limited_company"}, {"COMPANY_REGISTERED_IN", "England and Wales"},
    {"COMPANY_NUMBER", "01234567"},         {"REGISTERED_OFFICE", "1 High Street, London"},
};

TEST(LegalIdentity, readsOnlyTrimmedStringMembers)
{
    const LegalIdentity read = LegalIdentity::parseValues(R"({
        "_comment": "not a value", "TRADING_NAME": "  Korvane Pro \n", "COMPANY_NUMBER": 1234,
        "COUNTRY": "   ", "VAT_NUMBER": null, "LIST": ["a"]})");
    EXPECT_EQ(read.values, (std::map<std::string, std::string>{{"COUNTRY", ""}, {"TRADING_NAME", "Korvane Pro"}}));
    EXPECT_EQ(read.value("COUNTRY"), std::nullopt) << "a value of only spaces is missing";
    EXPECT_EQ(read.fill("{{_comment}}"), "[OWNER INPUT REQUIRED: _comment]");
    for (const char* broken : {"", "[1, 2]", "{\"TRADING_NAME\": ", "\"text\""}) {
        EXPECT_TRUE(LegalIdentity::parseValues(broken).values.empty()) << broken;
    }
}

TEST(LegalIdentity, identitySentence)
{
    auto with = [](std::map<std::string, std::string> changes) {
        std::map<std::string, std::string> values = company;
        for (auto& [key, value] : changes) {
            values[key] = value;
        }
        return identity(values).identitySentence();
    };
    const std::vector<std::pair<std::string, std::string>> cases{
        {identity({}).identitySentence(),
         "Korvane is operated by [OWNER INPUT REQUIRED: LEGAL_BUSINESS_NAME and BUSINESS_TYPE]."},
        {with({{"BUSINESS_TYPE", "LLP"}}),
         "Korvane is operated by [OWNER INPUT REQUIRED: LEGAL_BUSINESS_NAME and BUSINESS_TYPE]."},
        {with({}), "Korvane is a trading name of Acme Ltd, a company registered in England and Wales "
                   "with number 01234567, whose registered office is at 1 High Street, London."},
        {with({{"TRADING_NAME", "Acme Ltd"}, {"COMPANY_NUMBER", ""}}),
         "Acme Ltd, a company registered in England and Wales with number [OWNER INPUT REQUIRED: "
         "COMPANY_NUMBER], whose registered office is at 1 High Street, London."},
        {with({{"BUSINESS_TYPE", "llp"}, {"TRADING_NAME", "Acme Ltd"}}),
         "Acme Ltd, a limited liability partnership registered in England and Wales with number "
         "01234567, whose registered office is at 1 High Street, London."},
        {identity({{"LEGAL_BUSINESS_NAME", "Jo Bloggs"}, {"BUSINESS_TYPE", "sole_trader"}}).identitySentence(),
         "Korvane is a trading name of Jo Bloggs, a sole trader whose business address is "
         "[OWNER INPUT REQUIRED: BUSINESS_ADDRESS]."},
        {identity({{"LEGAL_BUSINESS_NAME", "J & K"}, {"BUSINESS_TYPE", "partnership"},
                   {"BUSINESS_ADDRESS", "2 Mill Lane"}})
             .identitySentence(),
         "Korvane is a trading name of J & K, a partnership whose business address is 2 Mill Lane."},
    };
    for (const auto& [sentence, expected] : cases) {
        EXPECT_EQ(sentence, expected);
    }
}

TEST(LegalIdentity, disclosuresFollowTheBusinessType)
{
    auto labels = [](const LegalIdentity& value) {
        std::vector<std::string> result;
        for (const auto& row : value.disclosures()) {
            result.push_back(row.label);
        }
        return result;
    };
    std::map<std::string, std::string> values = company;
    values["BUSINESS_ADDRESS"] = values["REGISTERED_OFFICE"];
    EXPECT_EQ(labels(identity(values)),
              (std::vector<std::string>{"Trading name", "Registered name", "Business type", "Registered in",
                                        "Company number", "Registered office", "Country", "Support email",
                                        "Privacy email", "Legal email"}));
    values.erase("REGISTERED_OFFICE");
    values["VAT_NUMBER"] = "GB1";
    values["ICO_REGISTRATION_NUMBER"] = "ZA1";
    values["BUSINESS_TYPE"] = "llp";
    EXPECT_EQ(labels(identity(values)),
              (std::vector<std::string>{"Trading name", "Registered name", "Business type", "Registered in",
                                        "LLP number", "Registered office", "Business address", "Country",
                                        "Support email", "Privacy email", "Legal email", "VAT number",
                                        "Data protection registration"}));
    EXPECT_EQ(identity({{"BUSINESS_TYPE", "LLP"}}).disclosures()[1].label, "Legal name");

    EXPECT_EQ(identity({{"COUNTRY", "UK"}}).disclosuresTable(),
              "| Detail | Value |\n|---|---|\n| Trading name | Korvane |\n"
              "| Legal name | [OWNER INPUT REQUIRED: LEGAL_BUSINESS_NAME] |\n"
              "| Business type | [OWNER INPUT REQUIRED: BUSINESS_TYPE] |\n"
              "| Business address | [OWNER INPUT REQUIRED: BUSINESS_ADDRESS] |\n| Country | UK |\n"
              "| Support email | [OWNER INPUT REQUIRED: SUPPORT_EMAIL] |\n"
              "| Privacy email | [OWNER INPUT REQUIRED: PRIVACY_EMAIL] |\n"
              "| Legal email | [OWNER INPUT REQUIRED: LEGAL_EMAIL] |");
}

TEST(LegalIdentity, fillReplacesPlaceholdersInOnePass)
{
    const LegalIdentity value =
        identity({{"COUNTRY", "UK {{COUNTRY}}"}, {"SUPPORT_EMAIL", "help@example.com"}});
    const std::vector<std::pair<std::string, std::string>> cases{
        {"In {{ COUNTRY\t}}.", "In UK {{COUNTRY}}."},
        {"{{TRADING_NAME}} by {{CONTACT_EMAIL}}", "Korvane by help@example.com"},
        {"{{}} and {{MISSING}}", "[OWNER INPUT REQUIRED: ] and [OWNER INPUT REQUIRED: MISSING]"},
        {"a {{COUNTRY and [OWNER INPUT REQUIRED: X]", "a {{COUNTRY and [OWNER INPUT REQUIRED: X]"},
        {"{{COUNTRY\n}}", "[OWNER INPUT REQUIRED: COUNTRY\n]"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(value.fill(text), expected) << text;
    }
    EXPECT_EQ(identity({}).placeholderValue("CONTACT_EMAIL"), "[OWNER INPUT REQUIRED: LEGAL_EMAIL]");
    EXPECT_EQ(identity({{"LEGAL_EMAIL", "l@x"}, {"SUPPORT_EMAIL", "s@x"}}).placeholderValue("CONTACT_EMAIL"),
              "l@x");
}

// Every compiled-in document reads and fills; a missing one shows its title
// and a sentence naming the contact, never an empty page.
TEST(LegalIdentity, documentsReadWithTheirPlaceholdersFilled)
{
    const LegalIdentity value = identity({{"SUPPORT_EMAIL", "help@example.com"}});
    for (const LegalDocument document : allLegalDocuments) {
        ASSERT_TRUE(bundledLegalDocument(document)) << rawValue(document);
        const std::string text = value.documentText(document);
        EXPECT_EQ(text.find("{{"), std::string::npos) << text;
        const auto blocks = LegalMarkdown::parse(text);
        ASSERT_FALSE(blocks.empty());
        EXPECT_EQ(blocks.front().kind, LegalBlock::Kind::heading) << rawValue(document);
    }
    const std::string missing =
        value.documentText(LegalDocument::refunds, [](LegalDocument) { return std::nullopt; });
    EXPECT_EQ(LegalMarkdown::parse(missing),
              (std::vector<LegalBlock>{
                  LegalBlock::heading(1, "Refunds and Cancellations"),
                  LegalBlock::paragraph("This copy of Korvane doesn't include this document. Contact "
                                        "help@example.com for a copy.")}));
    EXPECT_NE(identity({}).documentText(LegalDocument::terms, {}).find("Contact [OWNER INPUT REQUIRED: LEGAL_EMAIL]"),
              std::string::npos);
}

TEST(LegalIdentity, acceptanceRecord)
{
    korvane::testing::TempDir folder;
    UserDefaults defaults(folder.path().string(), "test");
    EXPECT_EQ(acceptanceLine(defaults), "The Terms of Use haven't been accepted on this computer.");
    ASSERT_TRUE(defaults.set(acceptedTermsVersionDefaultsKey, "2026-01"));
    EXPECT_EQ(acceptanceLine(defaults), "The Terms of Use haven't been accepted on this computer.")
        << "a version without a date is no record to show";
    ASSERT_TRUE(defaults.set(acceptedTermsDateDefaultsKey, 1'767'000'000.0));
    EXPECT_EQ(acceptedTermsDate(defaults), Date::fromSecondsSince1970(1'767'000'000.0));
    EXPECT_TRUE(acceptanceLine(defaults).starts_with("You accepted the Terms of Use (version 2026-01) on "))
        << acceptanceLine(defaults);
    ASSERT_TRUE(defaults.set(acceptedTermsDateDefaultsKey, "yesterday"));
    EXPECT_EQ(acceptedTermsDate(defaults), std::nullopt);
}

} // namespace
} // namespace korvane::app::legal_identity_test
