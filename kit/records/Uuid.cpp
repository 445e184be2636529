#include "records/Uuid.h"

#include "support/HexDigit.h"

#include <cerrno>
#include <random>
#include <string_view>
#include <sys/random.h>

namespace korvane {

namespace {

constexpr std::string_view hexDigits = "0123456789ABCDEF";

// Positions of the hyphens in the 36-character text form.
constexpr bool isHyphenPosition(std::size_t index)
{
    return index == 8 || index == 13 || index == 18 || index == 23;
}

void fillRandom(std::array<std::uint8_t, 16>& bytes)
{
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
        } else if (got < 0 && errno != EINTR) {
            break;
        }
    }
    if (filled < bytes.size()) {
        // getrandom() is missing only on very old kernels; random_device reads
        // the same kernel source through /dev/urandom.
        std::random_device device;
        for (std::size_t i = filled; i < bytes.size(); ++i) {
            bytes[i] = static_cast<std::uint8_t>(device());
        }
    }
}

} // namespace

Uuid Uuid::random()
{
    Uuid uuid;
    fillRandom(uuid.bytes);
    uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0F) | 0x40); // version 4
    uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return uuid;
}

std::optional<Uuid> Uuid::fromText(std::string_view text)
{
    if (text.size() != 36) {
        return std::nullopt;
    }
    Uuid uuid;
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') {
                return std::nullopt;
            }
            ++i;
            continue;
        }
        const int high = hexDigitValue(text[i]);
        const int low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        uuid.bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return uuid;
}

std::string Uuid::text() const
{
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        text.push_back(hexDigits[bytes[i] >> 4]);
        text.push_back(hexDigits[bytes[i] & 0x0F]);
    }
    return text;
}

Uuid JsonCodec<Uuid>::decode(const JsonDecoder& decoder)
{
    const auto text = decoder.decode<std::string>();
    if (auto uuid = Uuid::fromText(text)) {
        return *uuid;
    }
    decoder.dataCorrupted("Attempted to decode UUID from invalid UUID string.");
}

} // namespace korvane

std::size_t std::hash<korvane::Uuid>::operator()(const korvane::Uuid& uuid) const noexcept
{
    // FNV-1a over the sixteen bytes.
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint8_t byte : uuid.bytes) {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}
