#include "recipes/SignedRulesetVerifier.h"

#include "RecipeTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <openssl/err.h>
#include <openssl/evp.h>

namespace korvane::signed_ruleset_verifier_test {
namespace {

using testing::rulesetDocument;
using testing::validTrashRecipe;

// An Ed25519 key pair made for the test.
class SigningKey {
public:
    SigningKey()
        : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free)
    {
    }

    std::string publicKey() const
    {
        std::string raw(32, '\0');
        std::size_t size = raw.size();
        EVP_PKEY_get_raw_public_key(m_key.get(), reinterpret_cast<unsigned char*>(raw.data()),
                                    &size);
        raw.resize(size);
        return raw;
    }

    std::string sign(std::string_view message) const
    {
        const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                              &EVP_MD_CTX_free);
        std::string signature(64, '\0');
        std::size_t size = signature.size();
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get());
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size());
        signature.resize(size);
        return signature;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key;
};

class SignedRulesetVerifierTest : public ::testing::Test {
protected:
    SigningKey trusted;
    SigningKey stranger;
    std::string candidate = rulesetDocument({validTrashRecipe()}, "1.10");
    // Stands in for the recipe set built into the kit.
    std::string bundledDocument = rulesetDocument({validTrashRecipe()}, "1.9");
    RuleResources bundled{bundledDocument, {}};

    SignedRulesetVerifier verifierTrusting(std::vector<std::string> keys) const
    {
        return {std::move(keys)};
    }
};

TEST_F(SignedRulesetVerifierTest, onlyATrustedKeysSignatureOverTheWholeDocumentIsAccepted)
{
    std::string tampered = candidate;
    tampered[tampered.size() / 2] ^= 0x01;
    const std::string signature = trusted.sign(candidate);
    const std::string key = trusted.publicKey();

    struct Case {
        const char* name;
        SignedRulesetVerifier verifier;
        std::string document;
        std::string signature;
    };
    const Case cases[] = {
        {"the shipping verifier", SignedRulesetVerifier::shipping(), candidate, signature},
        {"keys of the wrong length only",
         verifierTrusting({"", key.substr(0, 31), key + "x", std::string(64, '\x01')}), candidate,
         signature},
        {"signed by another key", verifierTrusting({key}), candidate, stranger.sign(candidate)},
        {"document changed after signing", verifierTrusting({key}), tampered, signature},
        {"signature cut short", verifierTrusting({key}), candidate, signature.substr(0, 63)},
        {"empty signature", verifierTrusting({key}), candidate, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto store = c.verifier.verify(c.document, c.signature, "1.0", bundled);
        ASSERT_FALSE(store.has_value());
        EXPECT_EQ(store.error(), RuleStoreError::invalidSignature());
        // A refused key or signature leaves nothing on OpenSSL's error queue.
        EXPECT_EQ(ERR_peek_error(), 0u);
    }
    EXPECT_TRUE(SignedRulesetVerifier::shipping().trustedPublicKeys.empty());
}

TEST_F(SignedRulesetVerifierTest, keysAreTriedInOrderAndBadOnesSkipped)
{
    const auto verifier = verifierTrusting({"short", stranger.publicKey(), trusted.publicKey()});
    const auto store = verifier.verify(candidate, trusted.sign(candidate), "1.9", bundled);
    ASSERT_TRUE(store.has_value()) << store.error().description();
    EXPECT_EQ(store->rulesetVersion(), "1.10");
    EXPECT_EQ(store->rules().size(), 1u);
}

TEST_F(SignedRulesetVerifierTest, aSignedSetMustBeNewerThanTheCurrentOne)
{
    const auto verifier = verifierTrusting({trusted.publicKey()});
    const std::string signature = trusted.sign(candidate);

    struct Case {
        const char* name;
        std::optional<std::string> current;
        std::optional<RuleStoreError> error;
    };
    const Case cases[] = {
        {"older current version", "1.9", std::nullopt},
        {"same version", "1.10", RuleStoreError::notNewer("1.10", "1.10")},
        {"newer current version", "1.11", RuleStoreError::notNewer("1.11", "1.10")},
        // Without a current version the built-in set's (1.9) is the floor.
        {"no current version, built-in set older", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto store = verifier.verify(candidate, signature, c.current, bundled);
        if (c.error) {
            ASSERT_FALSE(store.has_value());
            EXPECT_EQ(store.error(), *c.error);
        } else {
            EXPECT_TRUE(store.has_value()) << store.error().description();
        }
    }
}

TEST_F(SignedRulesetVerifierTest, aValidlySignedOlderSetNeverReplacesTheBuiltInOne)
{
    const std::string older = rulesetDocument({validTrashRecipe()}, "1.2");
    const auto verifier = verifierTrusting({trusted.publicKey()});

    auto store = verifier.verify(older, trusted.sign(older), std::nullopt, bundled);
    ASSERT_FALSE(store.has_value());
    EXPECT_EQ(store.error(), RuleStoreError::notNewer("1.9", "1.2"));
    EXPECT_EQ(store.error().description(), "Ruleset 1.2 is not newer than 1.9.");

    // With no built-in set to compare with, nothing is accepted.
    store = verifier.verify(older, trusted.sign(older), std::nullopt, RuleResources{});
    ASSERT_FALSE(store.has_value());
    EXPECT_EQ(store.error(), RuleStoreError::missingBundledRuleset());
}

TEST_F(SignedRulesetVerifierTest, aSignedDocumentMustStillRead)
{
    const auto verifier = verifierTrusting({trusted.publicKey()});
    const std::string notJson = "not a recipe set";
    const std::string schemaTwo = rulesetDocument({validTrashRecipe()}, "9.0", 2);

    auto store = verifier.verify(notJson, trusted.sign(notJson), "1.0", bundled);
    ASSERT_FALSE(store.has_value());
    EXPECT_EQ(store.error().kind, RuleStoreError::Kind::decodeFailed);

    store = verifier.verify(schemaTwo, trusted.sign(schemaTwo), "1.0", bundled);
    ASSERT_FALSE(store.has_value());
    EXPECT_EQ(store.error(), RuleStoreError::unsupportedSchema(2));
}

} // namespace
} // namespace korvane::signed_ruleset_verifier_test
