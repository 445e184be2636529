#include "trust/LegalIdentity.h"

#include "services/BundleInfo.h"
#include "services/UserDefaults.h"
#include "support/DateText.h"
#include "support/Json.h"
#include "support/Localized.h"
#include "trust/LegalMarkdown.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace korvane::detail {
std::string_view embeddedLegalIdentity();
std::string_view embeddedLegalTerms();
std::string_view embeddedLegalPrivacy();
std::string_view embeddedLegalRefunds();
std::string_view embeddedLegalSecurity();
std::string_view embeddedLegalNotice();
std::string_view embeddedLegalAcknowledgements();
} // namespace korvane::detail

namespace korvane::app {

namespace {

constexpr std::string_view productName = "Korvane";

std::string trimmed(std::string_view text)
{
    constexpr std::string_view blanks = " \t\n\r\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

std::string_view trimmedSpacesAndTabs(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

bool isCompany(LegalIdentity::BusinessType type)
{
    return type == LegalIdentity::BusinessType::privateLimitedCompany ||
           type == LegalIdentity::BusinessType::publicLimitedCompany ||
           type == LegalIdentity::BusinessType::llp;
}

} // namespace

std::string_view rawValue(LegalDocument document)
{
    switch (document) {
    case LegalDocument::terms:
        return "TERMS";
    case LegalDocument::privacy:
        return "PRIVACY";
    case LegalDocument::refunds:
        return "REFUNDS";
    case LegalDocument::security:
        return "SECURITY";
    case LegalDocument::legalNotice:
        return "LEGAL_NOTICE";
    case LegalDocument::acknowledgements:
        return "ACKNOWLEDGEMENTS";
    }
    return {};
}

std::string legalTitle(LegalDocument document)
{
    constexpr std::string_view comment = "A legal document's name";
    switch (document) {
    case LegalDocument::terms:
        return localized("Terms of Use and Licence", comment);
    case LegalDocument::privacy:
        return localized("Privacy Policy", comment);
    case LegalDocument::refunds:
        return localized("Refunds and Cancellations", comment);
    case LegalDocument::security:
        return localized("Security and Your Data", comment);
    case LegalDocument::legalNotice:
        return localized("Legal Information", comment);
    case LegalDocument::acknowledgements:
        return localized("Acknowledgements", "A legal document's name: credits for open-source software");
    }
    return {};
}

std::optional<std::string> legalOnlineURL(LegalDocument document)
{
    switch (document) {
    case LegalDocument::terms:
        return ProductLinks::url("KorvaneTermsURL");
    case LegalDocument::privacy:
        return ProductLinks::read().privacyPolicy;
    default:
        return std::nullopt;
    }
}

std::optional<std::string_view> bundledLegalDocument(LegalDocument document)
{
    std::string_view text;
    switch (document) {
    case LegalDocument::terms:
        text = detail::embeddedLegalTerms();
        break;
    case LegalDocument::privacy:
        text = detail::embeddedLegalPrivacy();
        break;
    case LegalDocument::refunds:
        text = detail::embeddedLegalRefunds();
        break;
    case LegalDocument::security:
        text = detail::embeddedLegalSecurity();
        break;
    case LegalDocument::legalNotice:
        text = detail::embeddedLegalNotice();
        break;
    case LegalDocument::acknowledgements:
        text = detail::embeddedLegalAcknowledgements();
        break;
    }
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

const LegalIdentity& LegalIdentity::main()
{
    static const LegalIdentity identity = [] {
        LegalIdentity read = parseValues(detail::embeddedLegalIdentity());
        read.values["TERMS_VERSION"] = legalTermsVersion();
        return read;
    }();
    return identity;
}

LegalIdentity LegalIdentity::parseValues(std::string_view json)
{
    LegalIdentity identity;
    const auto parsed = parseJsonText(json);
    if (!parsed || !parsed->is_object()) {
        return identity;
    }
    for (const auto& [key, value] : parsed->items()) {
        if (!key.starts_with('_') && value.is_string()) {
            identity.values[key] = trimmed(value.get_ref<const std::string&>());
        }
    }
    return identity;
}

std::optional<std::string> LegalIdentity::value(std::string_view key) const
{
    const auto found = values.find(std::string(key));
    if (found == values.end() || found->second.empty()) {
        return std::nullopt;
    }
    return found->second;
}

std::string LegalIdentity::tradingName() const
{
    return value("TRADING_NAME").value_or(std::string(productName));
}

std::optional<LegalIdentity::BusinessType> LegalIdentity::businessType() const
{
    static constexpr std::array<std::pair<std::string_view, BusinessType>, 5> types{{
        {"private_limited_company", BusinessType::privateLimitedCompany},
        {"public_limited_company", BusinessType::publicLimitedCompany},
        {"llp", BusinessType::llp},
        {"sole_trader", BusinessType::soleTrader},
        {"partnership", BusinessType::partnership},
    }};
    const auto text = value("BUSINESS_TYPE");
    for (const auto& [raw, type] : types) {
        if (text == raw) {
            return type;
        }
    }
    return std::nullopt;
}

std::string LegalIdentity::label(BusinessType type)
{
    switch (type) {
    case BusinessType::privateLimitedCompany:
        return "Private limited company";
    case BusinessType::publicLimitedCompany:
        return "Public limited company";
    case BusinessType::llp:
        return "Limited liability partnership";
    case BusinessType::soleTrader:
        return "Sole trader";
    case BusinessType::partnership:
        return "Partnership";
    }
    return {};
}

std::optional<std::string> LegalIdentity::identitySentence() const
{
    const auto legalName = value("LEGAL_BUSINESS_NAME");
    const auto type = businessType();
    if (!legalName || !type) {
        return std::nullopt;
    }
    const std::string trading = tradingName();
    const std::string subject =
        trading == *legalName ? *legalName : trading + " is a trading name of " + *legalName;
    switch (*type) {
    case BusinessType::privateLimitedCompany:
    case BusinessType::publicLimitedCompany:
    case BusinessType::llp: {
        const auto registeredIn = value("COMPANY_REGISTERED_IN");
        const auto number = value("COMPANY_NUMBER");
        const auto office = value("REGISTERED_OFFICE");
        if (!registeredIn || !number || !office) {
            return std::nullopt;
        }
        return subject + ", " +
               (*type == BusinessType::llp ? "a limited liability partnership" : "a company") +
               " registered in " + *registeredIn + " with number " + *number +
               ", whose registered office is at " + *office + ".";
    }
    case BusinessType::soleTrader:
    case BusinessType::partnership: {
        const auto address = value("BUSINESS_ADDRESS");
        if (!address) {
            return std::nullopt;
        }
        return subject +
               (*type == BusinessType::soleTrader ? ", a sole trader" : ", a partnership") +
               " whose business address is " + *address + ".";
    }
    }
    return std::nullopt;
}

std::vector<LegalIdentity::Disclosure> LegalIdentity::disclosures() const
{
    std::vector<Disclosure> rows;
    const auto row = [&](std::string label, std::string key) {
        if (auto found = value(key)) {
            rows.push_back({std::move(label), std::move(key), std::move(*found)});
        }
    };
    const auto type = businessType();
    const bool company = type && isCompany(*type);
    rows.push_back({"Trading name", "TRADING_NAME", tradingName()});
    row(company ? "Registered name" : "Legal name", "LEGAL_BUSINESS_NAME");
    if (type) {
        rows.push_back({"Business type", "BUSINESS_TYPE", label(*type)});
    }
    if (!company) {
        row("Business address", "BUSINESS_ADDRESS");
    } else {
        row("Registered in", "COMPANY_REGISTERED_IN");
        row(*type == BusinessType::llp ? "LLP number" : "Company number", "COMPANY_NUMBER");
        row("Registered office", "REGISTERED_OFFICE");
        const auto address = value("BUSINESS_ADDRESS");
        if (address && value("REGISTERED_OFFICE") != address) {
            row("Business address", "BUSINESS_ADDRESS");
        }
    }
    row("Country", "COUNTRY");
    row("Support email", "SUPPORT_EMAIL");
    row("Privacy email", "PRIVACY_EMAIL");
    row("Legal email", "LEGAL_EMAIL");
    row("VAT number", "VAT_NUMBER");
    row("Data protection registration", "ICO_REGISTRATION_NUMBER");
    return rows;
}

std::string LegalIdentity::disclosuresTable() const
{
    std::string table = "| Detail | Value |\n|---|---|";
    for (const Disclosure& row : disclosures()) {
        table += "\n| " + row.label + " | " + row.value + " |";
    }
    return table;
}

std::optional<std::string> LegalIdentity::placeholderValue(std::string_view key,
                                                           const Facts& facts) const
{
    if (const auto fact = facts.find(key); fact != facts.end()) {
        return fact->second.empty() ? std::nullopt : std::optional(fact->second);
    }
    if (key == "IDENTITY_SENTENCE") {
        return identitySentence();
    }
    if (key == "DISCLOSURES_TABLE") {
        return disclosuresTable();
    }
    if (key == "TRADING_NAME") {
        return tradingName();
    }
    if (key == "CONTACT_EMAIL") {
        return value("LEGAL_EMAIL") ? value("LEGAL_EMAIL") : value("SUPPORT_EMAIL");
    }
    if (key.starts_with('_')) {
        // Keys beginning with "_" are comments of the identity file, never values.
        return std::nullopt;
    }
    return value(key);
}

const std::vector<std::string>& LegalIdentity::programFactKeys()
{
    static const std::vector<std::string> keys{"USAGE_COUNTS", "UPDATE_CHECK"};
    return keys;
}

bool LegalIdentity::isKnownPlaceholder(std::string_view key, const Facts& facts)
{
    static const std::vector<std::string> known = [] {
        std::vector<std::string> keys{"TERMS_VERSION", "IDENTITY_SENTENCE", "DISCLOSURES_TABLE",
                                      "TRADING_NAME", "CONTACT_EMAIL"};
        for (const auto& entry : parseValues(detail::embeddedLegalIdentity()).values) {
            keys.push_back(entry.first);
        }
        return keys;
    }();
    return facts.contains(key) || std::ranges::find(known, key) != known.end() ||
           std::ranges::find(programFactKeys(), key) != programFactKeys().end();
}

namespace {

// One line filled; none when a known placeholder on it has no value. An
// unknown placeholder stays as written.
std::optional<std::string> filledLine(const LegalIdentity& identity, std::string_view line,
                                      const LegalIdentity::Facts& facts)
{
    std::string result;
    result.reserve(line.size());
    while (true) {
        const std::size_t open = line.find("{{");
        if (open == std::string_view::npos) {
            result.append(line);
            return result;
        }
        result.append(line.substr(0, open));
        const std::size_t close = line.find("}}", open + 2);
        if (close == std::string_view::npos) {
            result.append(line.substr(open));
            return result;
        }
        const std::string_view key = trimmedSpacesAndTabs(line.substr(open + 2, close - open - 2));
        if (!LegalIdentity::isKnownPlaceholder(key, facts)) {
            result.append(line.substr(open, close + 2 - open));
            line.remove_prefix(close + 2);
            continue;
        }
        const auto value = identity.placeholderValue(key, facts);
        if (!value) {
            return std::nullopt;
        }
        result += *value;
        line.remove_prefix(close + 2);
    }
}

// What a reader sees of a line: not blank, not a heading, not a comment.
bool isContent(std::string_view line)
{
    const std::string text = trimmed(line);
    return !text.empty() && !LegalMarkdown::headingLevel(text) &&
           !(text.starts_with("<!--") && text.ends_with("-->"));
}

} // namespace

std::string LegalIdentity::fill(std::string_view text, const Facts& facts) const
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (auto filled = filledLine(*this, line, facts)) {
            lines.push_back(std::move(*filled));
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    // A heading whose section lost every line is left out too, with the
    // blank lines and remarks of that section.
    std::vector<bool> kept(lines.size(), true);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const auto level = LegalMarkdown::headingLevel(trimmed(lines[index]));
        if (!level || !kept[index]) {
            continue;
        }
        bool hasContent = false;
        std::size_t sectionEnd = index + 1;
        for (; sectionEnd < lines.size(); ++sectionEnd) {
            const std::string next = trimmed(lines[sectionEnd]);
            const auto nextLevel = LegalMarkdown::headingLevel(next);
            if ((nextLevel && *nextLevel <= *level) || LegalMarkdown::isRule(next)) {
                break;
            }
            hasContent = hasContent || isContent(lines[sectionEnd]);
        }
        if (!hasContent) {
            std::fill(kept.begin() + std::ptrdiff_t(index), kept.begin() + std::ptrdiff_t(sectionEnd),
                      false);
        }
    }
    std::string result;
    bool first = true;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (kept[index]) {
            result += (first ? "" : "\n") + lines[index];
            first = false;
        }
    }
    return result;
}

std::string LegalIdentity::documentText(
    LegalDocument document, const Facts& facts,
    const std::function<std::optional<std::string_view>(LegalDocument)>& resource) const
{
    if (const auto text = resource ? resource(document) : std::nullopt) {
        return fill(*text, facts);
    }
    const auto contact = placeholderValue("CONTACT_EMAIL");
    return "# " + legalTitle(document) + "\n\n" +
           (contact
                ? localized("This copy of Korvane doesn't include this document. Contact %@ for "
                            "a copy.",
                            "Shown when a legal document is missing; the placeholder is an "
                            "email address",
                            {*contact})
                : localized("This copy of Korvane doesn't include this document.",
                            "Shown when a legal document is missing and no contact address "
                            "is known"));
}

std::optional<Date> acceptedTermsDate(const UserDefaults& defaults)
{
    const auto stored = defaults.value(acceptedTermsDateDefaultsKey);
    if (!stored || !stored->is_number()) {
        return std::nullopt;
    }
    const double seconds = stored->get<double>();
    if (!std::isfinite(seconds)) {
        return std::nullopt;
    }
    return Date::fromSecondsSince1970(seconds);
}

std::string acceptanceLine(const UserDefaults& defaults)
{
    const auto version = defaults.value(acceptedTermsVersionDefaultsKey);
    const auto date = acceptedTermsDate(defaults);
    if (version && version->is_string() && date) {
        return localized("You accepted the Terms of Use (version %@) on %@. This record stays on this Mac.",
                         "Settings, Legal: the placeholders are the Terms version and the date and time",
                         {version->get<std::string>(),
                          DateText::longDateShortTime(*date, TextLocale::current())});
    }
    return localized("The Terms of Use haven't been accepted on this Mac.", "");
}

} // namespace korvane::app
