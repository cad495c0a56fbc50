#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvane {

// The server port as the write sends it: the text's numeric value, truncated
// toward zero, low 16 bits. Never fails: a text that is not a number gives 0,
// and so does 65536.
std::uint16_t parsePort(std::string_view text);

// The server port as the checks take it: decimal digits only, white space around
// allowed, 0 to 65535; nothing for anything else (an empty text, a sign, a
// fraction, 65536).
std::optional<std::uint16_t> parseWholePort(std::string_view text);

} // namespace korvane
