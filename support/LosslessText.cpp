#include "support/LosslessText.h"

#include "support/HexDigit.h"

#include <cstdint>

namespace korvane {

namespace {

// Length of the valid UTF-8 sequence at `pos`, or 0 when it is not valid
// (overlong forms, surrogates and values past U+10FFFF are invalid).
std::size_t validSequenceLength(std::string_view bytes, std::size_t pos)
{
    const auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = byteAt(pos);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        return 0;
    }
    if (pos + length > bytes.size()) {
        return 0;
    }
    const std::uint8_t second = byteAt(pos + 1);
    if (second < low || second > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        const std::uint8_t next = byteAt(pos + i);
        if (next < 0x80 || next > 0xBF) {
            return 0;
        }
    }
    return length;
}

} // namespace

bool isValidUtf8(std::string_view bytes)
{
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t length = validSequenceLength(bytes, pos);
        if (length == 0) {
            return false;
        }
        pos += length;
    }
    return true;
}

void appendUtf8(std::string& text, std::uint32_t codePoint)
{
    if (codePoint < 0x80) {
        text.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        text.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

bool isPrintableUtf8(std::string_view bytes)
{
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t length = validSequenceLength(bytes, pos);
        const auto lead = static_cast<std::uint8_t>(bytes[pos]);
        // C1 controls, U+0080 to U+009F, are 0xC2 followed by 0x80 to 0x9F.
        if (length == 0 || lead < 0x20 || lead == 0x7F ||
            (lead == 0xC2 && static_cast<std::uint8_t>(bytes[pos + 1]) <= 0x9F)) {
            return false;
        }
        pos += length;
    }
    return true;
}

std::string losslessTextFromBytes(std::string_view bytes)
{
    if ((bytes.empty() || bytes.front() != '\0') && isValidUtf8(bytes)) {
        return std::string(bytes);
    }
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text(1, '\0');
    text.reserve(bytes.size() * 3 + 1);
    for (char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte == '%' || byte < 0x20 || byte >= 0x7F) {
            text += '%';
            text += digits[byte >> 4];
            text += digits[byte & 0x0F];
        } else {
            text += c;
        }
    }
    return text;
}

std::optional<std::string> bytesFromLosslessText(std::string_view text)
{
    if (text.empty() || text.front() != '\0') {
        return std::string(text);
    }
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t pos = 1; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c != '%') {
            bytes += c;
            continue;
        }
        if (pos + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = hexDigitValue(text[pos + 1]);
        const int low = hexDigitValue(text[pos + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes += static_cast<char>(high * 16 + low);
        pos += 2;
    }
    return bytes;
}

std::string displayText(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t length = validSequenceLength(bytes, pos);
        if (length == 0) {
            text += "\xEF\xBF\xBD";
            ++pos;
        } else {
            text.append(bytes.substr(pos, length));
            pos += length;
        }
    }
    return text;
}

} // namespace korvane
