/*
 * Splits the text at its first dash, puts the prefix back on both ends so that the parser for
 * single addresses can check each, then lists the addresses between them. The first problem found
 * ends the work and its reason is returned in place of the list.
 */
#include "address_range.h"

namespace korvane::emulator {

std::variant<std::vector<Ipv4Interface>, std::string> parseDeviceRange(std::string_view text)
{
    const std::string quoted = "'" + std::string(text) + "'";
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos)
        return quoted + " is not a range (expected FIRST-LAST or FIRST-LAST/PREFIX)";
    // Searched from the dash on, so a prefix written before the dash stays in the first address
    // for the parser to judge.
    const std::size_t slash = text.find('/', dash);
    const std::string_view lastText = text.substr(dash + 1, slash == std::string_view::npos ? std::string_view::npos : slash - dash - 1);
    // Keeps its slash, so that it can be appended to either end as it is.
    const std::string_view prefixText = slash == std::string_view::npos ? std::string_view{} : text.substr(slash);

    // Each end is checked as a device address of its own, with the prefix.
    const auto first = parseDeviceInterface(std::string(text.substr(0, dash)) + std::string(prefixText));
    if (const auto* reason = std::get_if<std::string>(&first))
        return "first address of " + quoted + ": " + *reason;
    const auto last = parseDeviceInterface(std::string(lastText) + std::string(prefixText));
    if (const auto* reason = std::get_if<std::string>(&last))
        return "last address of " + quoted + ": " + *reason;

    const auto from = std::get<Ipv4Interface>(first);
    const auto to = std::get<Ipv4Interface>(last);
    // Must come before the subtraction below, which is unsigned and would wrap round to a huge
    // number.
    if (to.address < from.address)
        return quoted + ": the last address comes before the first";
    // The difference is one less than the count: 65535 means 65536 addresses and passes, 65536 is
    // one too many.
    if (to.address - from.address >= kMostDevicesInRange)
        return quoted + ": more than " + std::to_string(kMostDevicesInRange) + " addresses";

    std::vector<Ipv4Interface> result;
    result.reserve(to.address - from.address + 1);
    for (std::uint32_t address = from.address;; ++address) {
        const Ipv4Interface interface{address, from.prefix};
        if (address != interface.network() && address != interface.broadcast())
            result.push_back(interface);
        if (address == to.address)
            break;
    }
    return result;
}

} // namespace korvane::emulator
