#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Device memory holds UTF-8 text as raw bytes; these views let the same
// storage be read as bytes or as characters without copying.
namespace korvane {

inline std::span<const std::uint8_t> asBytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::string_view asChars(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace korvane
