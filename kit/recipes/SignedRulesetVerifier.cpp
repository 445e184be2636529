#include "recipes/SignedRulesetVerifier.h"

#include "recipes/RulesetVersion.h"
#include "recipes/internal/RulesetDocument.h"

#include <algorithm>
#include <memory>
#include <openssl/err.h>
#include <openssl/evp.h>

namespace korvane {

namespace {

constexpr std::size_t ed25519PublicKeySize = 32;
constexpr std::size_t ed25519SignatureSize = 64;

const unsigned char* bytes(std::string_view text)
{
    // OpenSSL wants a pointer even for zero bytes.
    static const unsigned char none = 0;
    return text.empty() ? &none : reinterpret_cast<const unsigned char*>(text.data());
}

bool isValidSignature(std::string_view publicKey, std::string_view message,
                      std::string_view signature)
{
    if (publicKey.size() != ed25519PublicKeySize || signature.size() != ed25519SignatureSize) {
        return false;
    }
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey), publicKey.size()),
        &EVP_PKEY_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          &EVP_MD_CTX_free);
    bool valid = false;
    if (key && context &&
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1) {
        valid = EVP_DigestVerify(context.get(), bytes(signature), signature.size(), bytes(message),
                                 message.size()) == 1;
    }
    // A refused key or signature leaves errors on this thread's queue; they
    // must not surface in an unrelated OpenSSL call later.
    ERR_clear_error();
    return valid;
}

// The version of the recipe set built into the kit.
std::expected<std::string, RuleStoreError> bundledVersion(const RuleResources& bundled)
{
    auto ruleset = detail::readBundledRuleset(bundled);
    if (!ruleset) {
        return std::unexpected(ruleset.error());
    }
    return std::move(ruleset->rulesetVersion);
}

} // namespace

const SignedRulesetVerifier& SignedRulesetVerifier::shipping()
{
    static const SignedRulesetVerifier verifier{};
    return verifier;
}

std::expected<RuleStore, RuleStoreError>
SignedRulesetVerifier::verify(std::string_view rulesetData, std::string_view signature,
                              const std::optional<std::string>& currentVersion) const
{
    return verify(rulesetData, signature, currentVersion, RuleResources::embedded());
}

std::expected<RuleStore, RuleStoreError>
SignedRulesetVerifier::verify(std::string_view rulesetData, std::string_view signature,
                              const std::optional<std::string>& currentVersion,
                              const RuleResources& bundled) const
{
    const bool signedByTrustedKey = std::any_of(
        trustedPublicKeys.begin(), trustedPublicKeys.end(),
        [&](const std::string& key) { return isValidSignature(key, rulesetData, signature); });
    if (!signedByTrustedKey) {
        return std::unexpected(RuleStoreError::invalidSignature());
    }

    auto store = RuleStore::load(rulesetData);
    if (!store) {
        return std::unexpected(store.error());
    }

    std::string current;
    if (currentVersion) {
        current = *currentVersion;
    } else {
        auto version = bundledVersion(bundled);
        if (!version) {
            return std::unexpected(version.error());
        }
        current = std::move(*version);
    }
    if (compareRulesetVersions(store->rulesetVersion(), current) <= 0) {
        return std::unexpected(RuleStoreError::notNewer(current, store->rulesetVersion()));
    }
    return store;
}

} // namespace korvane
