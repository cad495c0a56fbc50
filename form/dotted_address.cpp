/*
 * Reads the text in one pass: each round takes one part and then its dot, and the first mismatch
 * ends with nothing.
 */
#include "dotted_address.h"

#include "form/text_util.h"

namespace korvane {

std::optional<Ipv4Bytes> parseDottedAddress(std::string_view text)
{
    text = trimBlanks(text);
    Ipv4Bytes bytes{};
    std::size_t part = 0;
    std::size_t at = 0;
    while (true) {
        unsigned value = 0;
        std::size_t digits = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
            // A fourth digit is refused before it is added, so value stays below 1000 and cannot
            // overflow. Leading zeros are plain decimal: "010" is 10.
            if (digits == 3)
                return std::nullopt;
            value = value * 10 + static_cast<unsigned>(text[at] - '0');
        }
        if (digits == 0 || value > 255)
            return std::nullopt;
        bytes[part++] = static_cast<std::uint8_t>(value);
        // Returning at the fourth part keeps part inside the array and refuses "1.2.3.4." for its
        // last dot.
        if (part == 4)
            return at == text.size() ? std::optional(bytes) : std::nullopt;
        if (at == text.size() || text[at] != '.')
            return std::nullopt;
        ++at;
    }
}

} // namespace korvane
