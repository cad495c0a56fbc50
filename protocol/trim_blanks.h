#pragma once

#include <string_view>

namespace korvane {

// The text without leading and trailing white space (blank, tab, line breaks).
std::string_view trimBlanks(std::string_view text);

} // namespace korvane
