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
    // The range allowed for the second byte. Four lead bytes narrow it: E0 and F0 raise the lower
    // bound to refuse overlong forms, ED lowers the upper one to refuse surrogates, and F4 lowers
    // it to stop at U+10FFFF. So E0 80 80 gives 0, because 80 is below A0.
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
    // Has to precede the reads of the following bytes, which would run past the end for a sequence
    // cut short there.
    if (left < length)
        return 0;
    if (bytes[at + 1] < low || bytes[at + 1] > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!isContinuation(bytes[at + i]))
            return 0;
    return length;
}

bool isWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point of the well-formed sequence text[at, at + size), or none.
char32_t codePoint(std::string_view sequence)
{
    const auto lead = static_cast<unsigned char>(sequence[0]);
    // 0xFFFFFFFF means no code point. It lies outside the ranges of isWhiteSpace, so trimming
    // stops at such bytes.
    if (sequence.size() == 1)
        return lead < 0x80 ? lead : 0xFFFFFFFFu;
    const std::size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (size != sequence.size())
        return 0xFFFFFFFFu;
    // Keeps the payload bits of the lead byte, then each further byte adds six. For E2 80 83 the
    // mask is 0F, and the value goes 2, 0x80, 0x2003, an em space.
    char32_t value = lead & (0x7Fu >> size);
    for (std::size_t i = 1; i < size; ++i) {
        if (!isContinuation(static_cast<std::uint8_t>(sequence[i])))
            return 0xFFFFFFFFu;
        value = (value << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3Fu);
    }
    return value;
}

// Size of the UTF-8 sequence that starts the text.
std::size_t firstSequenceSize(std::string_view text)
{
    std::size_t size = 1;
    while (size < text.size() && size < 4 && isContinuation(static_cast<std::uint8_t>(text[size])))
        ++size;
    return size;
}

// Size of the UTF-8 sequence that ends the text.
std::size_t lastSequenceSize(std::string_view text)
{
    std::size_t size = 1;
    while (size < text.size() && size < 4 && isContinuation(static_cast<std::uint8_t>(text[text.size() - size])))
        ++size;
    return size;
}

// Bytes of the longest run of whole sequences from the start that fits in
// maxBytes; a byte that starts no well-formed sequence ends the run, or
// counts as one of its own when invalidAlone.
std::size_t prefixSize(std::span<const std::uint8_t> bytes, std::size_t maxBytes, bool invalidAlone)
{
    std::size_t end = 0;
    while (end < bytes.size()) {
        std::size_t length = sequenceLength(bytes, end);
        if (length == 0 && invalidAlone)
            length = 1;
        if (length == 0 || end + length > maxBytes)
            break;
        end += length;
    }
    return end;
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
    // Enough for valid input; a replacement takes three bytes, so broken input can still make the
    // string grow.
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
    return text.substr(0, prefixSize(asBytes(text), maxBytes, false));
}

bool isUtf8(std::string_view bytes)
{
    return prefixSize(asBytes(bytes), bytes.size(), false) == bytes.size();
}

std::string_view bytePrefix(std::string_view text, std::size_t maxBytes)
{
    return text.substr(0, prefixSize(asBytes(text), maxBytes, true));
}

std::string storedText(std::string_view text, std::string_view held)
{
    if (!isUtf8(held) && text == decodeUtf8Lossy(asBytes(held)))
        return std::string(held);
    return std::string(text);
}

std::string escapeControls(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    const auto bytes = asBytes(text);
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = std::max<std::size_t>(1, sequenceLength(bytes, at));
        const std::string_view sequence = text.substr(at, length);
        at += length;
        const char32_t c = codePoint(sequence);
        const bool control = c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
        const bool reorders = (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
        if (!control && !reorders) {
            out += sequence;
            continue;
        }
        if (c == '\t' || c == '\n' || c == '\r') {
            out += '\\';
            out += c == '\t' ? 't' : c == '\n' ? 'n' : 'r';
        } else if (c < 0x100) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHex[(c >> shift) & 0xF];
        }
    }
    return out;
}

std::string_view trimWhiteSpace(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t size = firstSequenceSize(text);
        if (!isWhiteSpace(codePoint(text.substr(0, size))))
            break;
        text.remove_prefix(size);
    }
    while (!text.empty()) {
        const std::size_t size = lastSequenceSize(text);
        if (!isWhiteSpace(codePoint(text.substr(text.size() - size))))
            break;
        text.remove_suffix(size);
    }
    return text;
}

} // namespace korvane
