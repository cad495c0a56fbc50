#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korvane {

// The bytes up to the first zero byte (all of them when there is none).
std::span<const std::uint8_t> untilZero(std::span<const std::uint8_t> bytes);

// Device bytes as text. Never fails: an invalid or cut sequence becomes U+FFFD.
std::string decodeUtf8Lossy(std::span<const std::uint8_t> bytes);

// The longest prefix of valid UTF-8 text that fits in maxBytes without
// cutting a character in two.
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes);

// The UTF-8 text without leading and trailing Unicode white space: besides
// the ASCII blanks (blank, tab, line breaks), the no-break spaces, the
// typographic spaces of U+2000 to U+200A, the line and paragraph separators
// and the ideographic space U+3000 that Chinese input methods type. Bytes
// that are not valid UTF-8 are not white space.
std::string_view trimWhiteSpace(std::string_view text);

} // namespace korvane
