/*
 * Parses and checks device addresses and does the prefix arithmetic for their networks.
 * parseDeviceInterface settles the prefix first, because whether an address is a network or
 * broadcast address depends on it. A refusal comes back as text that quotes the input.
 */
#include "ipv4_interface.h"

#include "protocol/ipv4.h"

#include <charconv>

namespace korvane::emulator {

namespace {

// from_chars stops at the first character that is not a digit, so the end is compared too: "24x"
// is refused instead of read as 24. A sign is refused as well.
std::optional<unsigned> parseDecimal(std::string_view text, std::size_t maxDigits)
{
    if (text.empty() || text.size() > maxDigits)
        return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::uint32_t Ipv4Interface::netmask() const
{
    // Prefix 0 is handled apart because shifting a 32-bit value by 32 is undefined. For 24 the
    // shift is 8, giving 0xFFFFFF00.
    return prefix <= 0 ? 0u : ~std::uint32_t{0} << (32 - prefix);
}

std::optional<std::uint32_t> parseIpv4(std::string_view text)
{
    const auto address = Ipv4::parse(text);
    return address ? std::optional(address->toNumber()) : std::nullopt;
}

std::string formatIpv4(std::uint32_t address)
{
    return Ipv4::fromNumber(address).toString();
}

bool isLoopback(std::uint32_t address)
{
    return (address >> 24) == 127;
}

std::variant<Ipv4Interface, std::string> parseDeviceInterface(std::string_view text)
{
    const std::size_t slash = text.find('/');
    // Without a slash the position is npos, and substr then takes the whole text.
    const auto address = parseIpv4(text.substr(0, slash));
    if (!address)
        return "'" + std::string(text) + "' is not an IPv4 address (expected a.b.c.d or a.b.c.d/prefix)";

    Ipv4Interface interface{*address, 24};
    if (slash != std::string_view::npos) {
        const auto prefix = parseDecimal(text.substr(slash + 1), 2);
        // A device must hear broadcasts, so its network needs a broadcast
        // address distinct from every host address: /31 and /32 cannot serve.
        if (!prefix || *prefix < 8 || *prefix > 30)
            return "'" + std::string(text) + "': the prefix length must be 8 to 30";
        interface.prefix = static_cast<int>(*prefix);
    }

    const std::uint32_t first = *address >> 24;
    if (first == 0)
        return "'" + std::string(text) + "' is not a usable device address (0.0.0.0/8)";
    if (first >= 224)
        return "'" + std::string(text) + "' is a multicast, reserved or broadcast address, not a device address";
    // With /24 a last byte of 0 or 255 is refused; with /16 an address ending in .1.0 passes.
    if (*address == interface.network() || *address == interface.broadcast())
        return "'" + std::string(text) + "' is the network or broadcast address of its own prefix";
    return interface;
}

} // namespace korvane::emulator
