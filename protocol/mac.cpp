/*
 * Reads and writes MAC addresses as text, sharing the digit handling of the hex functions.
 */
#include "mac.h"

#include "hex.h"
#include "utf8_text.h"

namespace korvane {

std::optional<Mac> Mac::parse(std::string_view text)
{
    text = trimWhiteSpace(text);
    Mac mac;
    // Six pairs and five separators make 17, which keeps every index below in range.
    if (text.size() != 17)
        return std::nullopt;
    for (std::size_t i = 0; i < mac.bytes.size(); ++i) {
        // Pair 2 starts at 6, its separator at 5. Each separator is checked alone, so the two
        // kinds may mix.
        const std::size_t at = i * 3;
        if (i > 0 && text[at - 1] != ':' && text[at - 1] != '-')
            return std::nullopt;
        const auto high = hexDigitValue(text[at]);
        const auto low = hexDigitValue(text[at + 1]);
        if (!high || !low)
            return std::nullopt;
        mac.bytes[i] = static_cast<std::uint8_t>(*high << 4 | *low);
    }
    return mac;
}

std::string Mac::toString() const
{
    return hexEncode(bytes, ":");
}

} // namespace korvane
