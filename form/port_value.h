#pragma once

#include <cstdint>
#include <string_view>

namespace korvane {

// The server port as the write sends it: the text's numeric value, truncated
// toward zero, low 16 bits. Never fails: a text that is not a number gives 0,
// and so does 65536.
std::uint16_t parsePort(std::string_view text);

} // namespace korvane
