#include "form/address_message.h"
#include "protocol/address_change.h"
#include "tests/support/refusal_print.h"

#include <gtest/gtest.h>

#include <vector>

using namespace korvane;

namespace {

// A typing error in a table marks the test as failed but does not stop it: ADD_FAILURE is not
// fatal, and the default address is returned so the remaining rows still run.
Ipv4 ip(const char* text)
{
    const auto parsed = Ipv4::parse(text);
    if (!parsed)
        ADD_FAILURE() << "not an address: " << text;
    return parsed.value_or(Ipv4{});
}

TEST(MaskPrefix, OnesFirstOrNothing)
{
    struct Case {
        const char* mask;
        std::optional<int> prefix;
    };
    const Case cases[] = {
        {"255.255.255.0", 24}, {"255.255.255.128", 25}, {"255.255.255.252", 30}, {"255.255.255.255", 32},
        {"255.0.0.0", 8},      {"128.0.0.0", 1},        {"0.0.0.0", 0},          {"255.0.255.0", std::nullopt},
        {"255.255.255.1", std::nullopt}, {"0.255.255.255", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(maskPrefix(ip(c.mask)), c.prefix) << c.mask;
}

TEST(MayBroadcastTo, DirectedBroadcastOfANetworkOfBoth)
{
    struct Case {
        const char* destination;
        const char* source;
        bool expected;
    };
    const Case cases[] = {
        {"198.18.4.255", "198.18.4.10", true},   // /24
        {"198.18.4.127", "198.18.4.10", true},   // /25
        {"198.18.4.127", "198.18.4.200", false}, // other half
        {"198.18.255.255", "198.18.4.10", true}, // /16
        {"198.18.4.12", "198.18.4.10", false},   // a host
        {"198.18.4.3", "198.18.4.1", true},      // /30
        {"198.18.4.1", "198.18.4.0", false},     // /31 and /32 have no broadcast
        {"198.18.4.255", "198.18.4.255", false}, // itself
        {"198.18.5.255", "198.18.4.10", true},   // /23 holds both
        {"198.18.4.255", "198.19.4.10", false},  // only networks of /15 or wider hold both
        {"198.18.4.255", "10.0.0.1", false},     // nothing shared
    };
    for (const Case& c : cases)
        EXPECT_EQ(mayBroadcastTo(*Ipv4::parse(c.destination), *Ipv4::parse(c.source)), c.expected)
            << c.destination << " from " << c.source;
}

TEST(AddressChange, ChecksInOrderFirstFailureDecides)
{
    // This machine sits on a /24 and a /16. An address inside either is reachable without a route.
    const std::vector<Ipv4Network> local{{ip("198.18.1.1"), ip("255.255.255.0")}, {ip("10.20.0.5"), ip("255.255.0.0")}};
    struct Case {
        const char* name;
        const char* ip;
        const char* mask;
        const char* gateway;
        bool taken;
        bool route;
        bool force;
        std::optional<AddressProblem> expected;
    };
    const Case cases[] = {
        {"a free host address on this machine's network", "198.18.1.40", "255.255.255.0", "198.18.1.1", false, false, false, std::nullopt},
        {"no gateway", "198.18.1.40", "255.255.255.0", "0.0.0.0", false, false, false, std::nullopt},
        {"another local network, wider mask", "10.20.7.9", "255.255.0.0", "10.20.0.1", false, false, false, std::nullopt},
        {"network address", "198.18.1.0", "255.255.255.0", "198.18.1.1", false, false, false, AddressProblem::NetworkAddress},
        {"broadcast address", "198.18.1.255", "255.255.255.0", "198.18.1.1", false, false, false, AddressProblem::BroadcastAddress},
        {"network address of a /25", "198.18.1.128", "255.255.255.128", "0.0.0.0", false, false, false, AddressProblem::NetworkAddress},
        {"broadcast of a /25, fine as a /24 host", "198.18.1.127", "255.255.255.128", "0.0.0.0", false, false, false, AddressProblem::BroadcastAddress},
        {"a /31 has no host address", "198.18.1.41", "255.255.255.254", "0.0.0.0", false, false, false, AddressProblem::BroadcastAddress},
        {"a /32 has no host address", "198.18.1.40", "255.255.255.255", "0.0.0.0", false, false, false, AddressProblem::NetworkAddress},
        {"mask with a hole", "198.18.1.40", "255.0.255.0", "0.0.0.0", false, false, false, AddressProblem::MaskNotContiguous},
        {"mask 0.0.0.0", "198.18.1.40", "0.0.0.0", "0.0.0.0", false, false, false, AddressProblem::MaskNotContiguous},
        {"gateway outside the network", "198.18.1.40", "255.255.255.0", "198.18.2.1", false, false, false, AddressProblem::GatewayOutside},
        {"gateway outside, even with force", "198.18.1.40", "255.255.255.0", "192.168.36.1", false, false, true, AddressProblem::GatewayOutside},
        {"gateway inside a wider mask", "198.18.1.40", "255.255.254.0", "198.18.0.1", false, false, false, std::nullopt},
        {"taken by another device", "198.18.1.40", "255.255.255.0", "198.18.1.1", true, false, false, AddressProblem::Taken},
        {"taken, even with force", "198.18.1.40", "255.255.255.0", "198.18.1.1", true, true, true, AddressProblem::Taken},
        {"bad mask before taken", "198.18.1.0", "255.255.255.0", "0.0.0.0", true, false, false, AddressProblem::NetworkAddress},
        {"no network and no route", "203.0.113.5", "255.255.255.0", "203.0.113.1", false, false, false, AddressProblem::Unreachable},
        {"no network, but a route", "203.0.113.5", "255.255.255.0", "203.0.113.1", false, true, false, std::nullopt},
        {"no network, no route, forced", "203.0.113.5", "255.255.255.0", "203.0.113.1", false, false, true, std::nullopt},
        {"the local network's mask decides, not the new one", "198.18.2.5", "255.255.0.0", "198.18.1.1", false, false, false, AddressProblem::Unreachable},
    };
    for (const Case& c : cases) {
        const AddressPlan plan{ip(c.ip), ip(c.mask), ip(c.gateway)};
        const AddressSurroundings around{c.taken, local, c.route};
        EXPECT_EQ(checkNewAddress(plan, around, c.force), c.expected) << c.name;
    }
}

TEST(OtherSubnet, OnANetworkOrOutsideAll)
{
    const std::vector<Ipv4Network> networks{{ip("198.18.1.1"), ip("255.255.255.0")}, {ip("10.0.0.7"), ip("255.0.0.0")}};
    struct Case {
        const char* address;
        bool onNetwork;
    };
    const Case cases[] = {{"198.18.1.200", true}, {"10.200.3.4", true}, {"198.18.5.10", false}, {"192.168.1.250", false}};
    for (const Case& c : cases)
        EXPECT_EQ(onLocalNetwork(ip(c.address), networks), c.onNetwork) << c.address;
    EXPECT_FALSE(onLocalNetwork(ip("198.18.1.200"), {}));
}

TEST(OtherSubnet, ReplyStraightFromItsSenderOnlyAtAStartingTimeToLive)
{
    struct Case {
        int ttl;
        bool unrouted;
    };
    const Case cases[] = {{64, true}, {128, true}, {255, true}, {32, true}, {63, false},
                          {127, false}, {254, false}, {1, false}, {-1, false}, {0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(arrivedUnrouted(c.ttl), c.unrouted) << c.ttl;
}

TEST(OtherSubnet, TemporaryAddressesFromTheTopOfTheDevicesNetwork)
{
    struct Case {
        const char* name;
        const char* device;
        int prefix;
        std::vector<const char*> taken;
        std::size_t most;
        std::vector<const char*> expected;
    };
    const std::vector<Case> cases{
        {"the top first", "198.19.1.250", 24, {}, 3, {"198.19.1.254", "198.19.1.253", "198.19.1.252"}},
        {"the device's own and taken ones skipped", "198.19.1.254", 24, {"198.19.1.253"}, 2, {"198.19.1.252", "198.19.1.251"}},
        {"a /30 has two hosts", "198.19.1.5", 30, {}, 5, {"198.19.1.6"}},
        {"no room beside the device", "198.19.1.6", 30, {"198.19.1.5"}, 5, {}},
        {"a /31 or /32 none", "198.19.1.6", 31, {}, 5, {}},
        {"too wide a network none", "10.0.0.1", 7, {}, 5, {}},
    };
    for (const Case& c : cases) {
        std::vector<Ipv4> taken;
        for (const char* address : c.taken)
            taken.push_back(ip(address));
        std::vector<Ipv4> expected;
        for (const char* address : c.expected)
            expected.push_back(ip(address));
        EXPECT_EQ(aliasCandidates(ip(c.device), c.prefix, taken, c.most), expected) << c.name;
    }
}

TEST(AddressChange, NoLocalNetworkAtAll)
{
    const AddressPlan plan{ip("198.18.1.40"), ip("255.255.255.0"), ip("0.0.0.0")};
    // Default surroundings mean not taken, no local network and no route. The next line shows that
    // a route alone is enough.
    EXPECT_EQ(checkNewAddress(plan, AddressSurroundings{}, false), AddressProblem::Unreachable);
    EXPECT_EQ(checkNewAddress(plan, AddressSurroundings{false, {}, true}, false), std::nullopt);
}

TEST(AddressChange, RefusalsNameTheFieldTheValueAndWhy)
{
    // where is the name the caller uses for the input, with or without dashes, and must reappear
    // unchanged in the message. field is the plain key. other is filled for Taken alone, with the
    // MAC of the device already there.
    struct Case {
        AddressProblem problem;
        const char* where;
        const char* other;
        const char* field;
        const char* value;
        const char* message;
    };
    const AddressPlan plan{ip("198.18.1.0"), ip("255.255.255.0"), ip("198.18.2.1")};
    const Case cases[] = {
        {AddressProblem::NetworkAddress, "--ip", "", "ip", "198.18.1.0", "ip地址错误：--ip 198.18.1.0（是 198.18.1.0/24 的网络地址，设备不能用）"},
        {AddressProblem::BroadcastAddress, "ip", "", "ip", "198.18.1.0", "ip地址错误：ip 198.18.1.0（是 198.18.1.0/24 的广播地址，设备不能用）"},
        {AddressProblem::GatewayOutside, "--gateway", "", "gateway", "198.18.2.1", "ip地址错误：--gateway 198.18.2.1（不在新地址的网段 198.18.1.0/24 内）"},
        {AddressProblem::MaskNotContiguous, "mask", "", "mask", "255.255.255.0", "ip地址错误：mask 255.255.255.0（不是有效的子网掩码）"},
        {AddressProblem::Taken, "--ip", "02:4B:57:12:01:0B", "ip", "198.18.1.0", "ip地址错误：--ip 198.18.1.0（已有另一台设备在用这个地址：02:4B:57:12:01:0B）"},
        {AddressProblem::Unreachable, "--ip", "", "ip", "198.18.1.0", "本机的网络到不了 198.18.1.0：设备改用这个地址后，本机会失去这台设备（--ip；确实要这样做请加 --force）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(addressRefusal(c.problem, plan, c.where, c.other), (Refusal{c.where, c.field, c.value, c.message}));
        // The field of a problem is also available through addressProblemField; both ways must
        // give the same key, or the refusal and its field would disagree.
        EXPECT_EQ(fieldInfo(addressProblemField(c.problem)).key, c.field);
    }
}

} // namespace
