/*
 * Decides whether the address a write would leave on a device may be used, and returns a refusal
 * when it may not. changesAddress() comes first: a write that moves nothing passes without a look
 * at the network. checkAddressWrite() then judges the complete plan against a device that has been
 * read, while checkPlannedAddress() judges only what a plan row gives by itself. Neither keeps any
 * state between calls.
 */
#include "address_checks.h"

#include "cli/network_check.h"
#include "platform/local_interface.h"

namespace korvane {

namespace {

// A value the device did not report counts as different, even when next lacks it too, so an
// unknown address is checked and not taken as unchanged.
bool sameAddress(const std::optional<Ipv4>& held, const std::optional<Ipv4>& next)
{
    return held && held == next;
}

} // namespace

bool changesAddress(const DeviceRecord& current, const Settings& next)
{
    if (next.dhcp.value_or(false))
        return false;
    // Leaving DHCP counts as a change even when all three values match.
    return !sameAddress(current.settings.ip, next.ip) || !sameAddress(current.settings.mask, next.mask)
        || !sameAddress(current.settings.gateway, next.gateway) || current.settings.dhcp.value_or(false);
}

std::optional<Refusal> checkAddressWrite(const AddressCheck& check)
{
    if (!changesAddress(check.current, check.next))
        return std::nullopt;
    const AddressPlan plan{check.next.ip.value_or(Ipv4{}), check.next.mask.value_or(Ipv4{}), check.next.gateway.value_or(Ipv4{})};
    const QString ip = QString::fromStdString(plan.ip.toString());

    std::optional<std::string> other;
    // An answer from the device's own MAC is no conflict. One without a MAC is, and is then named
    // by its IP.
    if (ip != check.device)
        if (const auto mac = check.answeringAt(ip); mac && (mac->empty() || (!check.current.mac || *mac != check.current.mac->toString())))
            other = mac->empty() ? ip.toStdString() : *mac;

    const auto networks = localNetworks(systemInterfaces());
    const bool staysOnLink = check.onLinkOutside && !onLocalNetwork(plan.ip, networks);
    const AddressSurroundings around{other.has_value(), networks, staysOnLink || !unreachableReason(ip).has_value()};
    const auto problem = checkNewAddress(plan, around, check.force);
    if (!problem)
        return std::nullopt;
    return addressRefusal(*problem, plan, check.where(addressProblemField(*problem)), other.value_or(""));
}

std::optional<Refusal> checkPlannedAddress(const Settings& changes,
                                           const std::function<std::string(Field)>& where, bool force)
{
    if (!changes.ip || changes.dhcp.value_or(false))
        return std::nullopt;
    AddressPlan plan{*changes.ip, changes.mask.value_or(Ipv4{}), changes.gateway.value_or(Ipv4{})};
    std::optional<AddressProblem> problem;
    if (changes.mask)
        problem = checkAddressPlan(plan);
    // A mask that the row does not give is checked with the device's own
    // once the device is read; reachability needs only the IP.
    if (!problem && !force) {
        const auto networks = localNetworks(systemInterfaces());
        const QString ip = QString::fromStdString(plan.ip.toString());
        if (!isReachable(plan.ip, AddressSurroundings{false, networks, !unreachableReason(ip).has_value()}))
            problem = AddressProblem::Unreachable;
    }
    if (!problem)
        return std::nullopt;
    return addressRefusal(*problem, plan, where(addressProblemField(*problem)));
}

} // namespace korvane
