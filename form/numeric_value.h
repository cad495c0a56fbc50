#pragma once

#include <cstdint>
#include <string_view>

namespace korvane {

// The number at the start of a text, as the form reads numbers: leading
// blanks skipped, an optional sign, decimal digits and an optional fraction;
// "&h" (either case) followed by hexadecimal digits reads those as a
// hexadecimal number. A text that does not start with a number gives 0.
double NumericValue(std::string_view text);

// Truncates toward zero and keeps the low bits, as the protocol's fixed-width
// fields do with whatever number the user typed. Not-a-number and infinite
// values give 0.
std::uint64_t truncateToLow64(double value);
inline std::uint32_t truncateToLow32(double value) { return static_cast<std::uint32_t>(truncateToLow64(value)); }
inline std::uint16_t truncateToLow16(double value) { return static_cast<std::uint16_t>(truncateToLow64(value)); }
inline std::uint8_t truncateToLow8(double value) { return static_cast<std::uint8_t>(truncateToLow64(value)); }

} // namespace korvane
