#pragma once

// Why a recipe set could not be made into a recipe store.

#include <cstdint>
#include <string>

namespace korvane {

struct RuleStoreError {
    enum class Kind {
        unsupportedSchema,
        notNewer,
        decodeFailed,
        missingBundledRuleset,
        invalidSignature
    };

    Kind kind = Kind::decodeFailed;
    std::int64_t schemaVersion = 0; // unsupportedSchema: the version found
    std::string current;            // notNewer: the current version
    std::string candidate;          // notNewer: the offered version
    std::string decodingError;      // decodeFailed: the decoder's description

    static RuleStoreError unsupportedSchema(std::int64_t version);
    static RuleStoreError notNewer(std::string current, std::string candidate);
    static RuleStoreError decodeFailed(std::string description);
    static RuleStoreError missingBundledRuleset();
    static RuleStoreError invalidSignature();

    // Localised: "The ruleset uses unsupported schema version 2.", "Ruleset
    // 1.9 is not newer than 1.10." (candidate first), "The ruleset couldn't be
    // read: …", "The bundled ruleset is missing from the application.", "The
    // ruleset signature is not valid."
    std::string description() const;

    // Same case with equal payloads (the factories leave other payloads empty).
    bool operator==(const RuleStoreError&) const = default;
};

} // namespace korvane
