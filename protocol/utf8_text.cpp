#include "utf8_text.h"

#include "byte_bridge.h"

#include <algorithm>

namespace korvane {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool isContinuation(std::uint8_t byte) { return (byte & 0xC0u) == 0x80u; }

// Length of the well-formed sequence starting at bytes[at], or 0 when it is
// not one (overlong forms, surrogates and values past U+10FFFF included).
std::size_t sequenceLength(std::span<const std::uint8_t> bytes, std::size_t at)
{
    const std::uint8_t lead = bytes[at];
    const std::size_t left = bytes.size() - at;
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    if (bytes[at + 1] < low || bytes[at + 1] > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!isContinuation(bytes[at + i]))
            return 0;
    return length;
}

} // namespace

std::span<const std::uint8_t> untilZero(std::span<const std::uint8_t> bytes)
{
    const auto zero = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes.first(static_cast<std::size_t>(zero - bytes.begin()));
}

std::string decodeUtf8Lossy(std::span<const std::uint8_t> bytes)
{
    std::string text;
    text.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t length = sequenceLength(bytes, at);
        if (length == 0) {
            text += kReplacement;
            ++at;
            // Swallow the continuation bytes of the broken sequence, so one bad
            // character gives one replacement rather than several.
            while (at < bytes.size() && isContinuation(bytes[at]))
                ++at;
            continue;
        }
        text.append(asChars(bytes.subspan(at, length)));
        at += length;
    }
    return text;
}

std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes)
{
    const auto bytes = asBytes(text);
    std::size_t end = 0;
    while (end < bytes.size()) {
        const std::size_t length = sequenceLength(bytes, end);
        if (length == 0 || end + length > maxBytes)
            break;
        end += length;
    }
    return text.substr(0, end);
}

} // namespace korvane
