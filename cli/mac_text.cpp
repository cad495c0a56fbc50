/*
 * Brings MAC texts to one spelling, upper case with colons, so that they can be compared as plain
 * strings.
 */
#include "mac_text.h"

#include "protocol/utf8_text.h"

#include <cctype>

namespace korvane {

std::optional<std::string> normalizedMacText(std::string_view text)
{
    text = trimWhiteSpace(text);
    if (text.size() != 17)
        return std::nullopt;
    std::string mac;
    mac.reserve(17);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Indexes 2, 5, 8, 11 and 14 hold separators, the other twelve hexadecimal digits;
        // "02-4b-56-12-01-0a" becomes "02:4B:56:12:01:0A".
        if (i % 3 == 2) {
            if (c != ':' && c != '-')
                return std::nullopt;
            mac += ':';
        } else {
            if (!std::isxdigit(c))
                return std::nullopt;
            mac += static_cast<char>(std::toupper(c));
        }
    }
    return mac;
}

bool sameMac(std::string_view a, std::string_view b)
{
    const auto first = normalizedMacText(a);
    // Two empty optionals compare equal, so without the first test two invalid texts would match.
    return first && first == normalizedMacText(b);
}

} // namespace korvane
