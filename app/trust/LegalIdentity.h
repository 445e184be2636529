#pragma once

// The legal documents and the facts of the business that offers the
// application. The six documents are markdown resources compiled into the
// program; their "{{KEY}}" placeholders are filled from the identity, whose
// values come from the build's settings (resources/legal/LegalIdentity.json.in,
// and the documents' version, legalTermsVersion). A build that names no
// business leaves out every line that needs a value it lacks, so a reader
// never sees a placeholder: no identity sentence, no empty table row, no
// contact address that is none.
//
// Also here: the record of the accepted Terms of Use in the user defaults.
// No Qt; main thread (the shared identity may be read from any thread).

#include "model/AppController.h"
#include "support/Date.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::app {

class UserDefaults;

// The six documents, in the order every list shows them.
inline constexpr LegalDocument allLegalDocuments[] = {
    LegalDocument::terms,    LegalDocument::privacy,     LegalDocument::refunds,
    LegalDocument::security, LegalDocument::legalNotice, LegalDocument::acknowledgements};

// "TERMS", "PRIVACY", "REFUNDS", "SECURITY", "LEGAL_NOTICE", "ACKNOWLEDGEMENTS":
// the resource's name and the end of the page's identifier.
std::string_view rawValue(LegalDocument document);
// "Terms of Use and Licence", "Privacy Policy", "Refunds and Cancellations",
// "Security and Your Data", "Legal Information", "Acknowledgements".
std::string legalTitle(LegalDocument document);
// The https address of the document's online copy: the Terms' and the
// Privacy Policy's when configured; none for the others.
std::optional<std::string> legalOnlineURL(LegalDocument document);
// The compiled-in markdown of a document; none when the build has none.
std::optional<std::string_view> bundledLegalDocument(LegalDocument document);

struct LegalIdentity {
    enum class BusinessType { privateLimitedCompany, publicLimitedCompany, llp, soleTrader, partnership };

    struct Disclosure {
        std::string label;
        std::string key;
        std::string value;

        bool operator==(const Disclosure&) const = default;
    };

    // Values the program adds to a document's placeholders ("USAGE_COUNTS":
    // what this copy sends), beside the identity's own.
    using Facts = std::map<std::string, std::string, std::less<>>;

    std::map<std::string, std::string> values;

    bool operator==(const LegalIdentity&) const = default;

    // The program's identity, read once from the compiled-in resource, with
    // the build's version of the documents as TERMS_VERSION.
    static const LegalIdentity& main();
    // The string members of a JSON object, trimmed; keys beginning with "_"
    // are comments. Anything that is not a JSON object gives no values.
    static LegalIdentity parseValues(std::string_view json);

    // The value when present and not empty.
    std::optional<std::string> value(std::string_view key) const;
    // TRADING_NAME, else "Korvane".
    std::string tradingName() const;
    std::optional<BusinessType> businessType() const;
    static std::string label(BusinessType type);

    // "Korvane is a trading name of Acme Ltd, a company registered in …";
    // none when the identity lacks a value the sentence needs (the legal
    // name, the business type, or the registration or address its type
    // names).
    std::optional<std::string> identitySentence() const;
    // The disclosures the identity has values for, in order (the trading
    // name always).
    std::vector<Disclosure> disclosures() const;
    // "| Detail | Value |", "|---|---|", one row per disclosure.
    std::string disclosuresTable() const;
    // The placeholders the program fills from what this copy does rather
    // than from the identity ("USAGE_COUNTS", "UPDATE_CHECK"): known even
    // when the facts given leave them out.
    static const std::vector<std::string>& programFactKeys();
    // Whether `key` names a value a build may or may not have: a key of the
    // identity file (resources/legal/LegalIdentity.json.in), TERMS_VERSION,
    // a computed value (IDENTITY_SENTENCE, DISCLOSURES_TABLE, TRADING_NAME,
    // CONTACT_EMAIL), a program fact, or a key of `facts`.
    static bool isKnownPlaceholder(std::string_view key, const Facts& facts = {});
    // Every "{{KEY}}" replaced in one pass (replacements are not read again);
    // a "{{" without "}}" leaves the rest as it is. A line with a known
    // placeholder that has no value is left out, and so is a heading left
    // with nothing under it before the next heading of its level or above or
    // a rule. A placeholder of an unknown key (a misspelt one) stays as
    // written, so the document's test sees it: it never takes its line away.
    std::string fill(std::string_view text, const Facts& facts = {}) const;
    // The value of a placeholder: `facts`, the computed sentence and table,
    // the trading name, the contact address (LEGAL_EMAIL, else
    // SUPPORT_EMAIL), or the identity's value; none when there is none.
    std::optional<std::string> placeholderValue(std::string_view key,
                                                const Facts& facts = {}) const;

    // The filled text of `document`; without its resource, a level-1 heading
    // of its title and a sentence saying so (with the contact address when
    // there is one).
    std::string documentText(LegalDocument document, const Facts& facts = {},
                             const std::function<std::optional<std::string_view>(LegalDocument)>&
                                 resource = bundledLegalDocument) const;
};

// The moment of the stored acceptance; none without a stored number.
std::optional<Date> acceptedTermsDate(const UserDefaults& defaults);
// "You accepted the Terms of Use (version 2026-01) on 3 March 2026 at 09:30.
// This record stays on this computer.", or that they haven't been accepted
// (which needs both a stored version and a date).
std::string acceptanceLine(const UserDefaults& defaults);

} // namespace korvane::app
