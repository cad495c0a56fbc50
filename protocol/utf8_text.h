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

// Whether the bytes are wholly well-formed UTF-8.
bool isUtf8(std::string_view bytes);

// The longest prefix of the bytes that fits in maxBytes without cutting a
// well-formed character in two; a byte that is not part of one counts alone.
// For valid UTF-8 the same as utf8Prefix; device bytes of another encoding
// that fit are kept whole.
std::string_view bytePrefix(std::string_view bytes, std::size_t maxBytes);

// The bytes to store for a text that was filled from the device's bytes
// held: those bytes where they are not valid UTF-8 and the text is still
// what they are shown as (decodeUtf8Lossy), so that leaving a field alone
// never stores replacement marks; the text itself otherwise.
std::string storedText(std::string_view text, std::string_view held);

// The text for a terminal: control characters (C0, DEL, C1) and the
// direction overrides written as escapes (\t, \n, \r, \xHH, \uHHHH), so that a
// device's text cannot move the cursor, clear the screen or reorder a line.
// Bytes that are not valid UTF-8 are left to the caller.
std::string escapeControls(std::string_view text);

// The UTF-8 text without leading and trailing Unicode white space: besides
// the ASCII blanks (blank, tab, line breaks), the no-break spaces, the
// typographic spaces of U+2000 to U+200A, the line and paragraph separators
// and the ideographic space U+3000 that Chinese input methods type. Bytes
// that are not valid UTF-8 are not white space.
std::string_view trimWhiteSpace(std::string_view text);

} // namespace korvane
