/*
 * Wraps one OpenSSL digest context and turns failing calls into exceptions. A computation starts
 * with begin() or copyFrom(), takes bytes through add() and ends with finishHex(), after which the
 * context must be started again.
 */
#include "tools/internal/Sha256.h"

#include <openssl/evp.h>
#include <stdexcept>

namespace korvane::internal {

namespace {

const EVP_MD* algorithm()
{
    // Fetched once: an implicit fetch on every EVP_DigestInit costs a lookup
    // under a lock that the hashing threads would contend on.
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    // A failed fetch stays in the static as null, so later calls throw as well instead of trying
    // again.
    if (!sha256) {
        throw std::runtime_error("OpenSSL has no SHA-256");
    }
    return sha256;
}

void check(int result)
{
    if (result != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
}

} // namespace

Sha256::Sha256()
    : m_context(EVP_MD_CTX_new())
{
    if (!m_context) {
        throw std::bad_alloc();
    }
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(m_context);
}

void Sha256::begin()
{
    check(EVP_DigestInit_ex2(m_context, algorithm(), nullptr));
}

void Sha256::copyFrom(const Sha256& other)
{
    check(EVP_MD_CTX_copy_ex(m_context, other.m_context));
}

void Sha256::add(std::span<const unsigned char> bytes)
{
    check(EVP_DigestUpdate(m_context, bytes.data(), bytes.size()));
}

std::string Sha256::finishHex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    check(EVP_DigestFinal_ex(m_context, digest, &length));
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xBA becomes "b", then "a", and 32 bytes give 64 digits.
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 0xF];
    }
    return hex;
}

} // namespace korvane::internal
