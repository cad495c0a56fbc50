#include "identity_proof.h"

#include "block_reply.h"
#include "device_record.h"
#include "ipv4.h"
#include "mac.h"
#include "memory_map.h"

#include <algorithm>
#include <map>

namespace korvane {

std::optional<std::string> addressAfterBoot(const Settings& written)
{
    if (written.dhcp.value_or(false))
        return std::nullopt;
    return written.ip.value_or(Ipv4{}).toString();
}

std::optional<std::string> blockZeroMac(std::span<const std::uint8_t> datagram)
{
    const ParsedReply parsed = parseBlockReply(datagram);
    const auto* reply = std::get_if<BlockReply>(&parsed);
    if (!reply || reply->offset != kSettingsOffset)
        return std::nullopt;
    return formatMac(std::span(reply->data).first(kMacSize));
}

AddressProof proveAddress(const std::vector<std::string>& macs, bool sameRequestDiffered)
{
    AddressProof proof;
    for (const std::string& mac : macs)
        if (std::find(proof.macs.begin(), proof.macs.end(), mac) == proof.macs.end())
            proof.macs.push_back(mac);
    if (proof.macs.size() > 1 || sameRequestDiffered)
        proof.kind = AddressProof::Kind::Conflict;
    else if (proof.macs.size() == 1)
        proof.kind = AddressProof::Kind::One;
    return proof;
}

namespace {

bool sameMacText(std::string_view a, std::string_view b)
{
    const auto first = Mac::parse(a);
    return first && first == Mac::parse(b);
}

} // namespace

ReadBackIdentity readBackIdentity(std::string_view expectedMac, std::span<const std::uint8_t> datagram)
{
    const auto mac = blockZeroMac(datagram);
    if (!mac)
        return ReadBackIdentity::Unnamed;
    if (expectedMac.empty() || sameMacText(*mac, expectedMac))
        return ReadBackIdentity::Expected;
    return ReadBackIdentity::Other;
}

std::vector<MacAtSeveralAddresses> macsAtSeveralAddresses(std::span<const HeardAddress> heard)
{
    std::vector<MacAtSeveralAddresses> all;
    // Found by value: forged replies bring thousands of MACs, too many to compare pairwise.
    std::map<Mac, std::size_t> seen;
    for (const HeardAddress& address : heard)
        for (const std::string& mac : address.macs) {
            const auto parsed = Mac::parse(mac);
            const auto known = parsed ? seen.find(*parsed) : seen.end();
            if (known == seen.end()) {
                if (parsed)
                    seen.emplace(*parsed, all.size());
                all.push_back({mac, {address.address}});
                continue;
            }
            const auto found = all.begin() + static_cast<std::ptrdiff_t>(known->second);
            if (std::find(found->addresses.begin(), found->addresses.end(), address.address) == found->addresses.end())
                found->addresses.push_back(address.address);
        }
    std::erase_if(all, [](const MacAtSeveralAddresses& m) { return m.addresses.size() < 2; });
    return all;
}

MacLocation locateMac(std::span<const HeardAddress> heard, std::string_view mac)
{
    MacLocation location;
    for (const HeardAddress& address : heard)
        if (std::any_of(address.macs.begin(), address.macs.end(), [&](const std::string& m) { return sameMacText(m, mac); })
            && std::find(location.addresses.begin(), location.addresses.end(), address.address) == location.addresses.end())
            location.addresses.push_back(address.address);
    if (location.addresses.size() == 1)
        location.kind = MacLocation::Kind::At;
    else if (location.addresses.size() > 1)
        location.kind = MacLocation::Kind::Ambiguous;
    return location;
}

bool vacatedByPlan(std::span<const PlannedDevice> plan, std::string_view address)
{
    bool held = false;
    for (const PlannedDevice& device : plan) {
        if (device.address != address)
            continue;
        held = true;
        if (!device.leavesAddress)
            return false;
    }
    return held;
}

} // namespace korvane
