#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvane {

// A device's MAC address: six bytes in the order the memory holds them.
struct Mac {
    std::array<std::uint8_t, 6> bytes{};

    static Mac fromBytes(std::span<const std::uint8_t, 6> six)
    {
        return {{six[0], six[1], six[2], six[3], six[4], six[5]}};
    }

    // Six pairs of hexadecimal digits (either case) joined by ":" or "-";
    // white space around the whole text is ignored. Anything else gives
    // nothing.
    static std::optional<Mac> parse(std::string_view text);

    // "00:1A:2B:3C:4D:5E": upper-case pairs joined by colons.
    std::string toString() const;

    auto operator<=>(const Mac&) const = default;
};

} // namespace korvane
