#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// "02:4B:56:12:01:0A" for a MAC written as six pairs of hexadecimal digits
// joined by colons or dashes, in either letter case, blanks around allowed;
// nothing for any other text.
std::optional<std::string> normalizedMacText(std::string_view text);

// Whether two MAC texts name one device, whatever their separators and
// letter case. Text that is not a MAC names no device.
bool sameMac(std::string_view a, std::string_view b);

} // namespace korvane
