#include "address_change.h"

#include <algorithm>

namespace korvane {

bool mayBroadcastTo(Ipv4 destination, Ipv4 source)
{
    const std::uint32_t to = destination.toNumber();
    const std::uint32_t from = source.toNumber();
    if (to == from)
        return false;
    for (int prefix = 8; prefix <= 30; ++prefix) {
        const std::uint32_t mask = ~0u << (32 - prefix);
        if ((to | mask) == ~0u && (to & mask) == (from & mask))
            return true;
    }
    return false;
}

std::optional<int> maskPrefix(Ipv4 mask)
{
    const std::uint32_t bits = mask.toNumber();
    const std::uint32_t hostBits = ~bits;
    // Host bits 0..01..1: adding one carries through all of them.
    if ((hostBits & (hostBits + 1)) != 0)
        return std::nullopt;
    int prefix = 0;
    for (std::uint32_t bit = 0x80000000u; bit != 0 && (bits & bit) != 0; bit >>= 1)
        ++prefix;
    return prefix;
}

std::optional<AddressProblem> checkAddressPlan(const AddressPlan& plan)
{
    const auto prefix = maskPrefix(plan.mask);
    if (!prefix || *prefix == 0)
        return AddressProblem::MaskNotContiguous;
    const std::uint32_t mask = plan.mask.toNumber();
    const std::uint32_t ip = plan.ip.toNumber();
    // In a /31 the even address stops here and the odd one at the broadcast test, so neither
    // passes.
    if (ip == (ip & mask) || *prefix == 32)
        return AddressProblem::NetworkAddress;
    if (ip == (ip | ~mask))
        return AddressProblem::BroadcastAddress;
    if (plan.gateway != Ipv4{} && !Ipv4Network{plan.ip, plan.mask}.contains(plan.gateway))
        return AddressProblem::GatewayOutside;
    return std::nullopt;
}

std::optional<AddressProblem> checkNewAddress(const AddressPlan& plan, const AddressSurroundings& around, bool force)
{
    if (const auto problem = checkAddressPlan(plan))
        return problem;
    if (around.takenByAnother)
        return AddressProblem::Taken;
    if (!force && !isReachable(plan.ip, around))
        return AddressProblem::Unreachable;
    return std::nullopt;
}

bool onLocalNetwork(Ipv4 ip, std::span<const Ipv4Network> networks)
{
    return std::any_of(networks.begin(), networks.end(), [&](const Ipv4Network& network) { return network.contains(ip); });
}

bool arrivedUnrouted(int ttl)
{
    return ttl == 32 || ttl == 64 || ttl == 128 || ttl == 255;
}

std::vector<Ipv4> aliasCandidates(Ipv4 device, int prefix, std::span<const Ipv4> taken, std::size_t most)
{
    std::vector<Ipv4> result;
    if (prefix < 8 || prefix > 30)
        return result;
    const std::uint32_t mask = ~std::uint32_t(0) << (32 - prefix);
    const std::uint32_t network = device.toNumber() & mask;
    const std::uint32_t broadcast = network | ~mask;
    for (std::uint32_t at = broadcast - 1; at > network && result.size() < most; --at) {
        const Ipv4 candidate = Ipv4::fromNumber(at);
        if (candidate == device || std::find(taken.begin(), taken.end(), candidate) != taken.end())
            continue;
        result.push_back(candidate);
    }
    return result;
}

bool isReachable(Ipv4 ip, const AddressSurroundings& around)
{
    return around.routeFound || onLocalNetwork(ip, around.localNetworks);
}

} // namespace korvane
