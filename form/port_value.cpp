/*
 * Reads a server port in two ways: parsePort accepts any text and wraps the number to 16 bits,
 * while parseWholePort refuses whatever is not exactly a port.
 */
#include "port_value.h"

#include "form/numeric_value.h"
#include "protocol/utf8_text.h"

#include <charconv>

namespace korvane {

std::uint16_t parsePort(std::string_view text)
{
    return truncateToLow16(NumericValue(text));
}

} // namespace korvane

namespace korvane {

std::optional<std::uint16_t> parseWholePort(std::string_view text)
{
    text = trimWhiteSpace(text);
    unsigned value = 0;
    // from_chars skips no blanks, hence the trim above. It also stops quietly at the first
    // non-digit, so the end must be compared to refuse "80a" or "80.5".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

} // namespace korvane
