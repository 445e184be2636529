#pragma once

// File names on Linux are bytes, not text. Names travel through JSON and the
// history database as text, so bytes that are not valid UTF-8 need a lossless
// text form.
//
// The rule: a value that is valid UTF-8 and does not begin with U+0000 is its own
// text form, unchanged (so "%" and every ordinary name stay as they are). Any
// other value is written as U+0000 followed by its bytes with "%", control bytes
// and every byte from 0x80 up written as "%XX" (upper-case hex). A leading
// U+0000 cannot begin a file name or path, so the two forms never collide.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

bool isValidUtf8(std::string_view bytes);

// Valid UTF-8 holding no control character (C0, DEL or C1, NUL among them):
// text that shows as it reads, on one line.
bool isPrintableUtf8(std::string_view bytes);

// Appends the UTF-8 form of `codePoint`, which the caller has checked is a
// Unicode scalar value (at most U+10FFFF, no surrogate).
void appendUtf8(std::string& text, std::uint32_t codePoint);

// The text form of `bytes`; always valid UTF-8. Never fails.
std::string losslessTextFromBytes(std::string_view bytes);

// The bytes a text form stands for, or none when an escaped form is malformed.
std::optional<std::string> bytesFromLosslessText(std::string_view text);

// `bytes` for showing to a person: invalid sequences become U+FFFD.
std::string displayText(std::string_view bytes);

} // namespace korvane
