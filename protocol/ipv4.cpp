#include "ipv4.h"

#include "utf8_text.h"

#include <charconv>

namespace korvane {

std::optional<Ipv4> Ipv4::parse(std::string_view text)
{
    text = trimWhiteSpace(text);
    Ipv4 address;
    for (std::size_t part = 0; part < address.bytes.size(); ++part) {
        const bool last = part + 1 == address.bytes.size();
        const std::size_t end = last ? text.size() : text.find('.');
        if (end == std::string_view::npos || end == 0 || end > 3)
            return std::nullopt;
        // from_chars takes no sign for an unsigned type, so "+1" and "-1" fail
        // here as they should; a blank inside fails the whole-part check.
        unsigned value = 0;
        const auto [stop, error] = std::from_chars(text.data(), text.data() + end, value);
        if (error != std::errc{} || stop != text.data() + end || value > 255)
            return std::nullopt;
        address.bytes[part] = static_cast<std::uint8_t>(value);
        text.remove_prefix(last ? end : end + 1);
    }
    return address;
}

std::string Ipv4::toString() const
{
    std::string out;
    out.reserve(15);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0)
            out += '.';
        out += std::to_string(bytes[i]);
    }
    return out;
}

} // namespace korvane
