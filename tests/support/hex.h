#pragma once

#include "protocol/hex.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Bytes written as "01 0A F0 02" in tests. A typing slip in a test's bytes
// fails that test instead of quietly changing what it checks.
inline std::vector<std::uint8_t> hex(std::string_view text)
{
    auto bytes = korvane::hexDecode(text);
    if (!bytes)
        throw std::invalid_argument("not whole bytes in hexadecimal: \"" + std::string(text) + "\"");
    return *std::move(bytes);
}

template <typename Bytes>
std::vector<std::uint8_t> toVector(const Bytes& bytes)
{
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}
