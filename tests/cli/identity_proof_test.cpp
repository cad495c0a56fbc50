/*
 * Pins how the MAC in a device's first block decides which unit stands behind an address. Replies
 * are built by replyFrom() and read back through blockZeroMac() and readBackIdentity(), while
 * proveAddress(), macsAtSeveralAddresses() and locateMac() work on lists of MACs already heard.
 * The last two tests cover where a device is after a run: whether a plan empties an address, and
 * which address follows a reboot. The tests share no state, and each table case carries a name
 * that is printed when it fails.
 */
#include "protocol/block_reply.h"
#include "protocol/identity_proof.h"
#include "protocol/ipv4.h"

#include <gtest/gtest.h>

#include <array>

namespace korvane {
namespace {

using Kind = AddressProof::Kind;

// A block reply at offset whose first six bytes are the MAC 02:4B:00:00:00:last.
std::array<std::uint8_t, kBlockReplySize> replyFrom(std::uint8_t last, std::uint16_t offset = 0)
{
    // The elements not listed are zero, so two replies at the same offset differ only in the last
    // MAC byte.
    std::array<std::uint8_t, kBlockSize> data{0x02, 0x4B, 0, 0, 0, last};
    return encodeBlockReply(offset, data);
}

TEST(IdentityProof, WhoAnswersFromAnAddress)
{
    struct Case {
        const char* name;
        std::vector<std::string> macs;
        // True when block 0 itself was lost but one request drew two different answers. That alone
        // must give Conflict, even with no MAC to list.
        bool differed;
        AddressProof expected;
    };
    // Repeated MACs collapse into one, in order of first hearing: 01, 02, 01 gives Conflict with
    // 01 and 02.
    const Case cases[] = {
        {"nobody", {}, false, {Kind::Silent, {}}},
        {"one device", {"02:4B:00:00:00:01"}, false, {Kind::One, {"02:4B:00:00:00:01"}}},
        {"one device heard by broadcast and unicast", {"02:4B:00:00:00:01", "02:4B:00:00:00:01"}, false,
         {Kind::One, {"02:4B:00:00:00:01"}}},
        {"two devices", {"02:4B:00:00:00:01", "02:4B:00:00:00:02"}, false,
         {Kind::Conflict, {"02:4B:00:00:00:01", "02:4B:00:00:00:02"}}},
        {"the unicast read reached another device than the broadcast heard",
         {"02:4B:00:00:00:01", "02:4B:00:00:00:02", "02:4B:00:00:00:01"}, false,
         {Kind::Conflict, {"02:4B:00:00:00:01", "02:4B:00:00:00:02"}}},
        {"block 0 lost, one request answered twice differently", {}, true, {Kind::Conflict, {}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(proveAddress(c.macs, c.differed), c.expected) << c.name;
}

TEST(IdentityProof, EveryReadBackComparesTheMac)
{
    struct Case {
        const char* name;
        std::string expected;
        std::vector<std::uint8_t> datagram;
        ReadBackIdentity identity;
    };
    // Copies the fixed-size reply into a vector, so that built replies and the hand-written
    // four-byte request fit the same field.
    const auto bytes = [](const auto& array) { return std::vector<std::uint8_t>(array.begin(), array.end()); };
    // Other needs a block 0 that carries a different MAC. The reply at offset 16 holds device 2's
    // bytes while device 1 is expected, yet it must give Unnamed, because those bytes are a MAC
    // only at offset 0.
    const Case cases[] = {
        {"its own block 0", "02:4B:00:00:00:01", bytes(replyFrom(1)), ReadBackIdentity::Expected},
        {"its own block 0, MAC written in lower case", "02:4b:00:00:00:01", bytes(replyFrom(1)), ReadBackIdentity::Expected},
        {"another device's block 0", "02:4B:00:00:00:01", bytes(replyFrom(2)), ReadBackIdentity::Other},
        {"block 16 names nobody", "02:4B:00:00:00:01", bytes(replyFrom(2, 16)), ReadBackIdentity::Unnamed},
        {"a request is no reply", "02:4B:00:00:00:01", {0x0C, 0x00, 0x00, 0x0D}, ReadBackIdentity::Unnamed},
        {"no MAC known: any block 0 will do", "", bytes(replyFrom(2)), ReadBackIdentity::Expected},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readBackIdentity(c.expected, c.datagram), c.identity) << c.name;
    EXPECT_EQ(blockZeroMac(replyFrom(7)), "02:4B:00:00:00:07");
    // The same data at offset 48 yields no MAC: the offset decides, not the content.
    EXPECT_EQ(blockZeroMac(replyFrom(7, 48)), std::nullopt);
}

TEST(IdentityProof, AMacFromTwoAddressesNamesNoOneDevice)
{
    const std::vector<HeardAddress> heard{
        {"198.18.1.10", {"02:4B:00:00:00:01"}},
        {"198.18.1.11", {"02:4B:00:00:00:02"}},
        {"198.18.1.12", {"02:4b:00:00:00:01"}},  // the first one's MAC, from a host that copies it
        {"198.18.1.13", {"02:4B:00:00:00:03", "02:4B:00:00:00:04"}},
    };
    // The lower-case copy at .12 matches .10 and is reported in upper case. The two MACs at .13
    // are left out, since each was heard at one address only.
    EXPECT_EQ(macsAtSeveralAddresses(heard),
              (std::vector<MacAtSeveralAddresses>{{"02:4B:00:00:00:01", {"198.18.1.10", "198.18.1.12"}}}));

    struct Case {
        const char* name;
        const char* mac;
        MacLocation expected;
    };
    const Case cases[] = {
        {"one address", "02:4B:00:00:00:02", {MacLocation::Kind::At, {"198.18.1.11"}}},
        {"two addresses", "02:4B:00:00:00:01", {MacLocation::Kind::Ambiguous, {"198.18.1.10", "198.18.1.12"}}},
        {"one of two at a shared address", "02:4B:00:00:00:04", {MacLocation::Kind::At, {"198.18.1.13"}}},
        {"not heard", "02:4B:00:00:00:09", {MacLocation::Kind::NotHeard, {}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(locateMac(heard, c.mac), c.expected) << c.name;
}

TEST(IdentityProof, AnAddressTheRunLeavesIsFree)
{
    struct Case {
        const char* name;
        std::vector<PlannedDevice> plan;
        const char* address;
        bool vacated;
    };
    // The flag in each planned device says whether the run moves it away. An address counts as
    // vacated only if a planned device holds it and no holder stays, so {.11 true, .11 false}
    // gives false.
    const Case cases[] = {
        {"two devices swap", {{"198.18.1.10", true}, {"198.18.1.11", true}}, "198.18.1.11", true},
        {"a rotation of three", {{"198.18.1.10", true}, {"198.18.1.11", true}, {"198.18.1.12", true}}, "198.18.1.10", true},
        {"the holder stays (not written, unchanged or refused)", {{"198.18.1.10", true}, {"198.18.1.11", false}},
         "198.18.1.11", false},
        {"held by a device outside the run", {{"198.18.1.10", true}}, "198.18.1.20", false},
        {"two devices answer from it and one of them stays", {{"198.18.1.11", true}, {"198.18.1.11", false}},
         "198.18.1.11", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vacatedByPlan(c.plan, c.address), c.vacated) << c.name;
}

TEST(IdentityProof, WhereADeviceAnswersAfterItsReboot)
{
    Settings fixed;
    fixed.ip = {198, 18, 1, 21};
    EXPECT_EQ(addressAfterBoot(fixed), "198.18.1.21");
    // The copy keeps the fixed IP, which shows that DHCP outranks a stored address: the address
    // after boot is then unknown.
    Settings dhcp = fixed;
    dhcp.dhcp = true;
    EXPECT_EQ(addressAfterBoot(dhcp), std::nullopt);
}

} // namespace
} // namespace korvane
