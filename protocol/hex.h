#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The value of one hexadecimal digit (either letter case), or nothing for
// any other character.
constexpr std::optional<std::uint8_t> hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<std::uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

// Two upper-case digits per byte, with separator between two bytes.
std::string hexEncode(std::span<const std::uint8_t> bytes, std::string_view separator = {});

// A number as exactly eight upper-case digits, most significant first.
std::string hexEncode32(std::uint32_t value);

// Bytes from pairs of hexadecimal digits. White space (blank, tab, line
// breaks) anywhere is ignored; any other character, or an odd number of
// digits, gives nothing.
std::optional<std::vector<std::uint8_t>> hexDecode(std::string_view text);

} // namespace korvane
