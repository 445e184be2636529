#pragma once

// One SHA-256 computation at a time, reusable: a worker keeps one and starts
// it again for every file. The algorithm is fetched from OpenSSL once per
// process.

#include <span>
#include <string>

struct evp_md_ctx_st;

namespace korvane::internal {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void begin();
    // Continues from where `other` is: what it was given so far, as if given
    // to this one.
    void copyFrom(const Sha256& other);
    void add(std::span<const unsigned char> bytes);
    // The digest of everything added since begin(), as 64 lower-case
    // hexadecimal digits.
    std::string finishHex();

private:
    evp_md_ctx_st* m_context;
};

} // namespace korvane::internal
