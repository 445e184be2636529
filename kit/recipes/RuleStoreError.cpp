#include "recipes/RuleStoreError.h"

#include "support/Localized.h"

namespace korvane {

RuleStoreError RuleStoreError::unsupportedSchema(std::int64_t version)
{
    RuleStoreError error{Kind::unsupportedSchema};
    error.schemaVersion = version;
    return error;
}

RuleStoreError RuleStoreError::notNewer(std::string current, std::string candidate)
{
    RuleStoreError error{Kind::notNewer};
    error.current = std::move(current);
    error.candidate = std::move(candidate);
    return error;
}

RuleStoreError RuleStoreError::decodeFailed(std::string description)
{
    RuleStoreError error{Kind::decodeFailed};
    error.decodingError = std::move(description);
    return error;
}

RuleStoreError RuleStoreError::missingBundledRuleset()
{
    return RuleStoreError{Kind::missingBundledRuleset};
}

RuleStoreError RuleStoreError::invalidSignature()
{
    return RuleStoreError{Kind::invalidSignature};
}

std::string RuleStoreError::description() const
{
    switch (kind) {
    case Kind::unsupportedSchema:
        return localized("The ruleset uses unsupported schema version %lld.", "", {schemaVersion});
    case Kind::notNewer:
        return localized("Ruleset %@ is not newer than %@.", "", {candidate, current});
    case Kind::decodeFailed:
        return localized("The ruleset couldn't be read: %@", "", {decodingError});
    case Kind::missingBundledRuleset:
        return localized("The bundled ruleset is missing from the application.", "");
    case Kind::invalidSignature:
        break;
    }
    return localized("The ruleset signature is not valid.", "");
}

} // namespace korvane
