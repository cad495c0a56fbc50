#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvane {

// An IPv4 address as it travels: four bytes in dotted order.
using Ipv4Bytes = std::array<std::uint8_t, 4>;

// An IPv4 address, read from and written as dotted decimal text.
struct Ipv4 {
    Ipv4Bytes bytes{};

    // Exactly four parts, each of 1 to 3 decimal digits with a value up to
    // 255; white space around the whole text (trimWhiteSpace) is ignored.
    // Anything else (a fifth part, an empty part, a sign, a letter, 256)
    // gives nothing.
    static std::optional<Ipv4> parse(std::string_view text);

    static Ipv4 fromBytes(std::span<const std::uint8_t, 4> four) { return {{four[0], four[1], four[2], four[3]}}; }

    // The address as a number, first byte in the highest bits.
    static constexpr Ipv4 fromNumber(std::uint32_t number)
    {
        return {{static_cast<std::uint8_t>(number >> 24), static_cast<std::uint8_t>(number >> 16),
                 static_cast<std::uint8_t>(number >> 8), static_cast<std::uint8_t>(number)}};
    }
    constexpr std::uint32_t toNumber() const
    {
        return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
    }

    // "192.168.36.105": no leading zeros.
    std::string toString() const;

    auto operator<=>(const Ipv4&) const = default;
};

} // namespace korvane
