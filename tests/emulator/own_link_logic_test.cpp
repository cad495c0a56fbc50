// The device logic and codecs behind devices on links of their own: reply
// routes, reboots that never pause, boot times of a box, new MACs and
// addresses, ARP packets and the IPv4 packets a packet socket hands over.

#include "emulator/arp_packet.h"
#include "emulator/emulated_device.h"
#include "emulator/emulator_options.h"
#include "emulator/ipv4_interface.h"
#include "emulator/memory_image.h"
#include "emulator/udp_packet.h"
#include "protocol/command_request.h"
#include "protocol/device_record.h"
#include "protocol/memory_map.h"
#include "protocol/read_block_request.h"
#include "tests/support/hex.h"
#include "emulator_test_device.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>
#include <vector>

using namespace korvane;
using namespace korvane::emulator;
using namespace std::chrono_literals;

namespace {

std::uint32_t ip(const char* text)
{
    return *parseIpv4(text);
}

void reboot(EmulatedDevice& d)
{
    const auto request = encodeCommandRequest(CommandCode::Reboot);
    d.receive(std::vector<std::uint8_t>(request.begin(), request.end()), Delivery::Unicast);
    ASSERT_TRUE(d.takeRebootRequest());
}

} // namespace

TEST(ReplyRoute, WhereEachReplyGoes)
{
    struct Case {
        const char* name;
        ReplyRoute route;
        const char* asker;
        Delivery delivery;
        ReplyPath expected;
    } const cases[] = {
        {"link, asker in the subnet", ReplyRoute::Link, "198.18.1.1", Delivery::Unicast, ReplyPath::ToAsker},
        {"link, asker outside", ReplyRoute::Link, "198.18.7.1", Delivery::Broadcast, ReplyPath::ToAsker},
        {"subnet, asker in the subnet", ReplyRoute::Subnet, "198.18.1.254", Delivery::Unicast, ReplyPath::ToAsker},
        {"subnet, asker outside, broadcast", ReplyRoute::Subnet, "198.18.7.1", Delivery::Broadcast, ReplyPath::Nowhere},
        {"subnet, asker outside, unicast", ReplyRoute::Subnet, "198.18.2.1", Delivery::Unicast, ReplyPath::Nowhere},
        {"none, broadcast", ReplyRoute::None, "198.18.1.1", Delivery::Broadcast, ReplyPath::LimitedBroadcast},
        {"none, unicast from the subnet", ReplyRoute::None, "198.18.1.1", Delivery::Unicast, ReplyPath::Nowhere},
    };
    for (const auto& c : cases) {
        DeviceBehaviour behaviour;
        behaviour.replyRoute = c.route;
        EXPECT_EQ(device(behaviour).replyPath(ip(c.asker), c.delivery), c.expected) << c.name;
    }
}

TEST(ReplyRoute, UnroutedReplyIsLoggedAsSuch)
{
    auto d = device();
    const auto request = encodeReadBlockRequest(0);
    const auto reply = d.receive(std::vector<std::uint8_t>(request.begin(), request.end()), Delivery::Unicast);
    ASSERT_TRUE(reply);
    d.markUnrouted(reply->entry);
    EXPECT_EQ(d.replies().back().outcome, ReplyOutcome::Unrouted);
    EXPECT_EQ(replyOutcomeName(ReplyOutcome::Unrouted), "unrouted");
}

TEST(Reboot, NeverPausingDeviceAnswersThroughItsBoot)
{
    DeviceBehaviour behaviour;
    behaviour.neverPauses = true;
    auto d = device(behaviour);
    reboot(d);
    d.startBoot(2000ms);
    EXPECT_FALSE(d.booting());
    const auto request = encodeReadBlockRequest(0);
    EXPECT_TRUE(d.receive(std::vector<std::uint8_t>(request.begin(), request.end()), Delivery::Unicast));
    ASSERT_EQ(d.reboots().size(), 1u);
    d.finishBoot(at("198.18.1.40/24"));
    EXPECT_EQ(d.reboots()[0].to, at("198.18.1.40/24"));

    d.setNeverPauses(false);
    reboot(d);
    d.startBoot(2000ms);
    EXPECT_TRUE(d.booting()) << "pauses again once told to";
}

TEST(Reboot, BootTimeOfEachUnit)
{
    DeviceBehaviour own;
    own.bootTime = 700ms;
    auto fixed = device(own);
    reboot(fixed);
    EXPECT_EQ(fixed.startBoot(2000ms), 700ms);
    auto plain = device();
    reboot(plain);
    EXPECT_EQ(plain.startBoot(2000ms), 2000ms);

    // A box of units on one address: each comes back at its own time, within the jitter.
    DeviceBehaviour box;
    box.bootJitter = 3000ms;
    std::set<long long> times;
    for (std::size_t unit = 0; unit < 8; ++unit) {
        auto d = device(box, "198.18.1.250/24", 1, unit);
        reboot(d);
        const auto time = d.startBoot(5000ms);
        EXPECT_GE(time, 5000ms);
        EXPECT_LE(time, 8000ms);
        times.insert(time.count());
        EXPECT_EQ(d.reboots().back().bootTime, time) << "the log keeps the boot time drawn";
    }
    EXPECT_GE(times.size(), 7u) << "units of one box boot apart";
}

TEST(DeviceChanges, NewMacAndNewAddressReachItsMemory)
{
    auto d = device();
    const std::array<std::uint8_t, 6> mac{0x02, 0x4B, 0xAA, 0x00, 0x00, 0x01};
    d.setMac(mac);
    EXPECT_EQ(d.mac(), mac);
    d.moveTo(at("10.99.0.21/16"));
    EXPECT_EQ(d.interface(), at("10.99.0.21/16"));
    EXPECT_EQ(toVector(d.memory().bytes().subspan(kAddressesOffset, 4)), hex("0A 63 00 15"));
    EXPECT_EQ(toVector(d.memory().bytes().subspan(kAddressesOffset + 8, 4)), hex("FF FF 00 00"));
    EXPECT_EQ(toVector(d.memory().bytes().first(6)), hex("02 4B AA 00 00 01"));
    // A reboot now keeps it where it was moved.
    EXPECT_EQ(d.addressAfterBoot(), at("10.99.0.21/16"));
}

TEST(ArpPacket, GratuitousRequestAndReply)
{
    const std::array<std::uint8_t, 6> device{0x02, 0x4B, 0x56, 0x12, 0x01, 0xFA};
    const std::array<std::uint8_t, 6> asker{0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(toVector(encodeArpPacket(ArpOperation::Request, device, ip("198.18.1.250"), {}, ip("198.18.1.250"))),
              hex("0001 0800 06 04 0001 024B561201FA C61201FA 000000000000 C61201FA"));
    EXPECT_EQ(toVector(encodeArpPacket(ArpOperation::Reply, device, ip("198.18.1.250"), asker, ip("198.18.1.1"))),
              hex("0001 0800 06 04 0002 024B561201FA C61201FA 020000000001 C6120101"));
}

TEST(UdpPacket, TakesOnlyWholeUdpDatagrams)
{
    // 198.18.1.1:40000 -> 198.18.1.255:8888, a read of block 0.
    const auto packet = hex("45 00 0020 1234 4000 40 11 0000 C6120101 C61201FF  9C40 22B8 000C 0000  010A0000");
    const auto parsed = parseUdpPacket(packet);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(formatIpv4(parsed->source), "198.18.1.1");
    EXPECT_EQ(formatIpv4(parsed->destination), "198.18.1.255");
    EXPECT_EQ(parsed->sourcePort, 40000);
    EXPECT_EQ(parsed->destinationPort, 8888);
    EXPECT_EQ(toVector(parsed->payload), hex("010A0000"));

    struct Case {
        const char* name;
        std::vector<std::uint8_t> packet;
    } const refused[] = {
        {"empty", {}},
        {"IPv6", hex("65 00 0020 1234 4000 40 11 0000 C6120101 C61201FF  9C40 22B8 000C 0000  010A0000")},
        {"TCP", hex("45 00 0020 1234 4000 40 06 0000 C6120101 C61201FF  9C40 22B8 000C 0000  010A0000")},
        {"a fragment", hex("45 00 0020 1234 2000 40 11 0000 C6120101 C61201FF  9C40 22B8 000C 0000  010A0000")},
        {"longer than its bytes", hex("45 00 0030 1234 4000 40 11 0000 C6120101 C61201FF  9C40 22B8 000C 0000  010A0000")},
        {"UDP longer than the packet", hex("45 00 0020 1234 4000 40 11 0000 C6120101 C61201FF  9C40 22B8 0010 0000  010A0000")},
        {"header length too short", hex("44 00 0020 1234 4000 40 11 0000 C6120101 C61201FF  9C40 22B8 000C 0000  010A0000")},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(parseUdpPacket(c.packet)) << c.name;
}

TEST(EmulatorOptions, OwnLinkSettings)
{
    const auto parsed = parseEmulatorOptions({"--device", "198.18.1.250", "--device", "198.18.1.251", "--own-link", "kcd0",
                                              "--neighbour", "198.18.1.1=02:00:00:00:00:01", "--reply-route", "198.18.1.251=subnet",
                                              "--never-pause", "198.18.1.250", "--boot-time", "5000", "--boot-time", "198.18.1.251:300",
                                              "--boot-jitter", "2000", "--announce-on-boot", "198.18.1.251"});
    ASSERT_TRUE(std::holds_alternative<EmulatorOptions>(parsed)) << std::get<OptionError>(parsed).message;
    const auto& options = std::get<EmulatorOptions>(parsed);
    EXPECT_EQ(options.ownLinkParent, std::optional<std::string>("kcd0"));
    ASSERT_EQ(options.neighbours.size(), 1u);
    EXPECT_EQ(formatIpv4(options.neighbours[0].first), "198.18.1.1");
    EXPECT_EQ(options.neighbours[0].second, (std::array<std::uint8_t, 6>{2, 0, 0, 0, 0, 1}));
    EXPECT_EQ(options.bootTime, 5000ms);
    ASSERT_EQ(options.devices.size(), 2u);
    EXPECT_TRUE(options.devices[0].behaviour.neverPauses);
    EXPECT_FALSE(options.devices[1].behaviour.neverPauses);
    EXPECT_EQ(options.devices[0].behaviour.replyRoute, ReplyRoute::Link);
    EXPECT_EQ(options.devices[1].behaviour.replyRoute, ReplyRoute::Subnet);
    EXPECT_EQ(options.devices[0].behaviour.bootTime, std::nullopt);
    EXPECT_EQ(options.devices[1].behaviour.bootTime, std::optional(300ms));
    EXPECT_EQ(options.devices[0].behaviour.bootJitter, 2000ms);
    EXPECT_FALSE(options.devices[0].behaviour.announcesOnBoot);
    EXPECT_TRUE(options.devices[1].behaviour.announcesOnBoot);

    // Every unit sharing the address is one of those plugged in turn; no other.
    const auto inTurn = parseEmulatorOptions({"--device", "198.18.1.250", "--device", "198.18.1.10", "--shared", "198.18.1.250=2",
                                              "--plug-in-turn", "198.18.1.250"});
    ASSERT_TRUE(std::holds_alternative<EmulatorOptions>(inTurn)) << std::get<OptionError>(inTurn).message;
    std::vector<bool> turns;
    for (const auto& device : std::get<EmulatorOptions>(inTurn).devices)
        turns.push_back(device.behaviour.pluggedInTurn);
    EXPECT_EQ(turns, (std::vector<bool>{true, true, true, false}));

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* message;
    } const errors[] = {
        {"own links with one socket", {"--device", "198.18.1.10", "--own-link", "kcd0", "--bulk"}, "leave out --bulk"},
        {"a neighbour without own links", {"--device", "198.18.1.10", "--neighbour", "198.18.1.1=02:00:00:00:00:01"}, "--own-link"},
        {"a neighbour without a MAC", {"--device", "198.18.1.10", "--own-link", "kcd0", "--neighbour", "198.18.1.1"}, "expected ADDRESS=MAC"},
        {"an unknown route", {"--device", "198.18.1.10", "--reply-route", "198.18.1.10=gateway"}, "link, subnet or none"},
        {"an interface name too long", {"--device", "198.18.1.10", "--own-link", "a-very-long-interface"}, "at most 15"},
        {"never pause for no device", {"--device", "198.18.1.10", "--never-pause", "198.18.1.11"}, "not one of the --device addresses"},
        {"units in turn with one socket", {"--device", "198.18.1.10", "--plug-in-turn", "198.18.1.10", "--bulk"}, "leave out --bulk"},
        {"units in turn at no device", {"--device", "198.18.1.10", "--plug-in-turn", "198.18.1.11"}, "not one of the --device addresses"},
    };
    for (const auto& c : errors) {
        const auto result = parseEmulatorOptions(c.arguments);
        ASSERT_TRUE(std::holds_alternative<OptionError>(result)) << c.name;
        EXPECT_NE(std::get<OptionError>(result).message.find(c.message), std::string::npos) << c.name << ": " << std::get<OptionError>(result).message;
    }
}
