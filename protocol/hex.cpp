#include "hex.h"

#include <array>

namespace korvane {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

} // namespace

std::string hexEncode(std::span<const std::uint8_t> bytes, std::string_view separator)
{
    std::string out;
    // Slightly generous: six bytes with a one-character separator reserve 18 characters and use
    // 17.
    out.reserve(bytes.size() * (2 + separator.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0)
            out += separator;
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0F];
    }
    return out;
}

std::string hexEncode32(std::uint32_t value)
{
    // Shifting, unlike copying the number's memory, gives the same text on any host: 0x0012ABCD
    // becomes 00 12 AB CD.
    const std::array<std::uint8_t, 4> bigEndian{static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                                                static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    return hexEncode(bigEndian);
}

std::optional<std::vector<std::uint8_t>> hexDecode(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    // The first digit of a byte while its second is awaited; -1 between
    // bytes. (An optional here made GCC warn of a read before a write.)
    int high = -1;
    for (const char c : text) {
        if (isWhiteSpace(c))
            continue;
        const auto nibble = hexDigitValue(c);
        if (!nibble)
            return std::nullopt;
        if (high >= 0) {
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | *nibble));
            high = -1;
        } else {
            high = *nibble;
        }
    }
    if (high >= 0)
        return std::nullopt;
    return bytes;
}

} // namespace korvane
