/*
 * Checks how two devices that share one address are noticed from their replies. AddressIdentity
 * takes decoded blocks one by one, remembers the MACs from block 0 and a 64-bit value per block,
 * and reports a conflict when a repeated block differs. DeviceList does the same per source
 * address from raw datagrams, so the helpers here build both forms from one short hex text. State
 * builds up from reply to reply, so the order of the replies in each table matters. After a write,
 * expectNewValues must come before the new replies, or the changed values would count as a second
 * device.
 */
#include "tests/support/hex.h"

#include "protocol/address_identity.h"
#include "protocol/block_reply.h"
#include "protocol/device_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace korvane {
namespace {

struct Reply {
    std::uint16_t offset;
    // Because of the zero fill, "01" and "01 00 00 00" describe the same block.
    const char* data;  // up to 16 bytes in hex, the rest zero
};

BlockReply blockReply(const Reply& r)
{
    BlockReply reply{r.offset, {}};
    const auto bytes = hex(r.data);
    // Checked before the copy, which would otherwise run past the end of the fixed-size block. The
    // exception fails the test that holds the overlong text.
    if (bytes.size() > kBlockSize)
        throw std::invalid_argument("more than one block of data");
    std::copy(bytes.begin(), bytes.end(), reply.data.begin());
    return reply;
}

// The encoded form, for DeviceList::receive, which decodes datagrams itself; AddressIdentity::take
// gets the result of blockReply directly.
std::vector<std::uint8_t> datagram(const Reply& r)
{
    const BlockReply reply = blockReply(r);
    return toVector(encodeBlockReply(reply.offset, reply.data));
}

constexpr const char* kMacA = "02 4B 56 12 01 0A 50 00 00 00 00 00 78 56 34 12";
// Differs from kMacA in the sixth byte, the last of the MAC.
constexpr const char* kMacB = "02 4B 56 12 01 0B 50 00 00 00 00 00 78 56 34 12";
constexpr const char* kMacC = "02 4B 56 12 01 0C 50 00 00 00 00 00 78 56 34 12";
// Same six MAC bytes as kMacA, with the seventh changed from 50 to 51: the block differs while the
// MAC does not.
constexpr const char* kMacAOtherPort = "02 4B 56 12 01 0A 51 00 00 00 00 00 78 56 34 12";
constexpr const char* kAddresses = "C6 12 01 0A C6 12 01 01 FF FF FF 00 C6 12 01 01";
// Differs from kAddresses in the fourth byte only.
constexpr const char* kOtherAddresses = "C6 12 01 0B C6 12 01 01 FF FF FF 00 C6 12 01 01";

TEST(AddressIdentity, FindsSecondDeviceBehindOneAddress)
{
    struct Case {
        const char* name;
        std::vector<Reply> replies;
        std::vector<std::string> macs;
        // Counted from zero; empty means no conflict at any point.
        std::optional<std::size_t> shownBy;  // the reply that first showed the conflict
    };
    // A conflict needs the same offset heard twice with different data. In "two MACs" replies 0
    // and 1 are first hearings and reply 2 contradicts reply 0, so shownBy is 2. With three
    // devices reply 1 shows it, and the third MAC is still recorded later without a second report.
    // Rows without block 0 give a conflict with no MAC at all. Offsets 32, 257 and 768 are not in
    // the read sequence, so their differences are ignored.
    const Case cases[] = {
        {"one device, every block once", {{0, kMacA}, {16, kAddresses}, {48, "41 42"}}, {"02:4B:56:12:01:0A"}, {}},
        {"one device heard twice alike (two networks, a request asked again)",
         {{0, kMacA}, {16, kAddresses}, {0, kMacA}, {16, kAddresses}, {256, "01"}, {256, "01"}},
         {"02:4B:56:12:01:0A"},
         {}},
        {"two MACs", {{0, kMacA}, {16, kAddresses}, {0, kMacB}}, {"02:4B:56:12:01:0A", "02:4B:56:12:01:0B"}, 2},
        {"three devices, each MAC kept once in order of hearing",
         {{0, kMacB}, {0, kMacA}, {0, kMacB}, {0, kMacC}},
         {"02:4B:56:12:01:0B", "02:4B:56:12:01:0A", "02:4B:56:12:01:0C"},
         1},
        {"block 0 lost from one device: the addresses differ", {{0, kMacA}, {16, kAddresses}, {16, kOtherAddresses}},
         {"02:4B:56:12:01:0A"}, 2},
        {"no block 0 at all: a card block differs", {{256, "01 00 00 00"}, {256, "02 00 00 00"}}, {}, 1},
        {"one MAC answering block 0 twice with a different port", {{0, kMacA}, {0, kMacAOtherPort}},
         {"02:4B:56:12:01:0A"}, 1},
        {"a card block differs in its last byte only", {{752, "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10"},
                                                        {752, "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 11"}},
         {}, 1},
        {"the addresses differ in the first byte only", {{16, kAddresses}, {16, "C7 12 01 0A C6 12 01 01 FF FF FF 00 C6 12 01 01"}},
         {}, 1},
        {"both halves differ", {{48, "41 42 43 44 45 46 47 48 49 4A 4B 4C"}, {48, "41 42 43 44 45 46 47 49 49 4A 4B 4D"}},
         {}, 1},
        {"a block that changes and changes back still differs from the first",
         {{256, "01"}, {256, "02"}, {256, "01"}},
         {},
         1},
        {"blocks a read never asks for are not compared",
         {{32, "01"}, {32, "02"}, {257, "01"}, {257, "02"}, {768, "01"}, {768, "02"}},
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AddressIdentity identity;
        std::optional<std::size_t> shownBy;
        for (std::size_t i = 0; i < c.replies.size(); ++i) {
            // take returns true just for the reply that reveals the conflict, while conflict()
            // stays true afterwards. A caller can thus announce it once and still ask later.
            if (identity.take(blockReply(c.replies[i]))) {
                EXPECT_FALSE(shownBy) << "a conflict is shown once, by reply " << *shownBy;
                shownBy = i;
            }
        }
        EXPECT_EQ(identity.macs(), c.macs);
        EXPECT_EQ(identity.conflict(), c.shownBy.has_value());
        EXPECT_EQ(shownBy, c.shownBy);
    }
}

// Blocks are compared by a 64-bit value each: blocks that differ in one half
// only (one card number, one address) must never come out alike.
TEST(AddressIdentity, BlocksDifferingInOneHalfNeverCompareAlike)
{
    // Spreads two numbers over the block, lowest byte first: block(1, 0) sets byte 0 to 01, and
    // the top bit of the first number lands in byte 7 as 80.
    const auto block = [](std::uint64_t first, std::uint64_t second) {
        BlockData data{};
        for (std::size_t i = 0; i < 8; ++i) {
            data[i] = static_cast<std::uint8_t>(first >> (8 * i));
            data[8 + i] = static_cast<std::uint8_t>(second >> (8 * i));
        }
        return data;
    };
    struct Case {
        const char* name;
        BlockData a;
        BlockData b;
    };
    // The swapped row catches a hash that merely adds or XORs the halves, since 1 and 2 would then
    // equal 2 and 1. The last row is two identical blocks, which must come out alike.
    const Case cases[] = {
        {"all zero against one bit in the first half", block(0, 0), block(1, 0)},
        {"all zero against one bit in the second half", block(0, 0), block(0, 1)},
        {"top bit of the first half", block(0x8000000000000000ull, 7), block(0, 7)},
        {"top bit of the second half", block(7, 0x8000000000000000ull), block(7, 0)},
        {"all ones against one bit off, first half", block(~0ull, ~0ull), block(~1ull, ~0ull)},
        {"all ones against one bit off, second half", block(~0ull, ~0ull), block(~0ull, ~1ull)},
        {"halves swapped", block(1, 2), block(2, 1)},
        {"equal halves swapped", block(5, 5), block(5, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Tests both directions: different blocks need different values, and equal blocks the same
        // value. A hash that never matched would report one device as two.
        EXPECT_EQ(AddressIdentity::blockHash(c.a) == AddressIdentity::blockHash(c.b), c.a == c.b);
    }
    // Every single-bit change of a typical block, in either half.
    const BlockData typical = blockReply({16, kAddresses}).data;
    const std::uint64_t base = AddressIdentity::blockHash(typical);
    // 8 x 16 = 128 bits. Bit 70, for example, is bit 6 of byte 8, in the second half. The block is
    // copied anew each time, so just one bit differs from the base.
    for (std::size_t bit = 0; bit < 8 * kBlockSize; ++bit) {
        BlockData changed = typical;
        changed[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        EXPECT_NE(AddressIdentity::blockHash(changed), base) << "bit " << bit;
    }
}

TEST(AddressIdentity, AfterAWriteOnlyASecondMacTells)
{
    AddressIdentity identity;
    identity.take(blockReply({0, kMacA}));
    identity.take(blockReply({16, kAddresses}));
    // From here changed values are accepted, but the MAC heard earlier is kept; otherwise kMacB
    // below would pass as a first hearing.
    identity.expectNewValues();
    EXPECT_FALSE(identity.take(blockReply({16, kOtherAddresses})));
    // Block 0 itself may change too, as long as its MAC stays the same.
    EXPECT_FALSE(identity.take(blockReply({0, kMacAOtherPort})));
    EXPECT_FALSE(identity.conflict()) << "a written device answers with its new values";
    EXPECT_TRUE(identity.take(blockReply({0, kMacB})));
    EXPECT_TRUE(identity.conflict());
}

TEST(AddressIdentity, ReadSequenceIndex)
{
    struct Case {
        std::uint16_t offset;
        std::size_t index;
    };
    // The size of the sequence serves as "not found", one past the last valid index.
    constexpr std::size_t none = kReadSequenceOffsets.size();
    // From 256 on the index rises by one per 16 bytes: 752 gives 5 + (752 - 256) / 16 = 36. 257
    // lies within a block but is not the start of one, so it has no index.
    const Case cases[] = {{0, 0},     {16, 1},     {48, 2},     {64, 3},      {80, 4},      {256, 5},
                          {752, 36},  {32, none},  {96, none},  {257, none},  {768, none},  {65535, none}};
    for (const auto& c : cases)
        EXPECT_EQ(readSequenceIndex(c.offset), c.index) << "offset " << c.offset;
    for (std::size_t i = 0; i < kReadSequenceOffsets.size(); ++i)
        EXPECT_EQ(readSequenceIndex(kReadSequenceOffsets[i]), i);
}

TEST(DeviceListConflicts, NamesEachSharedAddressOnceInRowOrder)
{
    struct Heard {
        const char* source;
        Reply reply;
        bool conflictFound;
    };
    // Rows are created in order of first hearing: .10, .20, .30. Both .10 and .30 come into
    // conflict, the second through its addresses alone with no MAC known. The last two entries
    // find nothing new: .10 was already reported, and .20 repeats itself.
    const Heard heard[] = {
        {"198.18.1.10", {0, kMacA}, false},
        {"198.18.1.20", {0, kMacC}, false},
        {"198.18.1.30", {16, kAddresses}, false},
        {"198.18.1.10", {0, kMacB}, true},
        {"198.18.1.30", {16, kOtherAddresses}, true},
        {"198.18.1.10", {0, kMacA}, false},
        {"198.18.1.20", {0, kMacC}, false},
    };
    DeviceList list;
    for (const auto& h : heard) {
        SCOPED_TRACE(h.source);
        EXPECT_EQ(list.receive(h.source, datagram(h.reply)).conflictFound, h.conflictFound);
    }
    EXPECT_EQ(list.conflicts(), (std::vector<std::string>{"198.18.1.10", "198.18.1.30"}));
    EXPECT_TRUE(list.at(0).conflict());
    EXPECT_EQ(list.at(0).macs(), (std::vector<std::string>{"02:4B:56:12:01:0A", "02:4B:56:12:01:0B"}));
    EXPECT_FALSE(list.at(1).conflict());
    EXPECT_EQ(list.at(1).macs(), (std::vector<std::string>{"02:4B:56:12:01:0C"}));
    // MAC A was heard again after B, so the record has gone back to A while macs() keeps both.
    EXPECT_EQ(list.at(0).record->mac, Mac::parse("02:4B:56:12:01:0A")) << "the record keeps the last MAC decoded";

    // Without forgetting the old MACs, the single reply that follows would already be a conflict
    // with A.
    list.clear();
    list.receive("198.18.1.10", datagram({0, kMacB}));
    EXPECT_TRUE(list.conflicts().empty()) << "a new read starts afresh";
}

TEST(DeviceListConflicts, OtherDatagramsFromTheAddressChangeNothing)
{
    DeviceList list;
    list.receive("198.18.1.10", datagram({0, kMacA}));
    // Short or foreign datagrams, down to an empty one, must neither count as a differing block
    // nor add a MAC to the row.
    for (const char* other : {"01 0A 00 00", "FE 0A 00 00 02 4B", "0C 00 00 0D", ""})
        EXPECT_FALSE(list.receive("198.18.1.10", hex(other)).conflictFound) << other;
    EXPECT_FALSE(list.at(0).conflict());
    EXPECT_EQ(list.at(0).macs().size(), 1u);
}

TEST(DeviceListConflicts, WrittenAddressMayAnswerAnew)
{
    DeviceList list;
    list.receive("198.18.1.10", datagram({16, kAddresses}));
    // Two addresses may give the same block contents without conflict, since comparison stays
    // within one source. Both change below, but only .10 was announced as written, so .11 alone is
    // reported.
    list.receive("198.18.1.11", datagram({16, kAddresses}));
    list.expectNewValues("198.18.1.10");
    list.expectNewValues("198.18.1.99");  // never heard: nothing to do
    list.receive("198.18.1.10", datagram({16, kOtherAddresses}));
    list.receive("198.18.1.11", datagram({16, kOtherAddresses}));
    EXPECT_EQ(list.conflicts(), std::vector<std::string>{"198.18.1.11"});
}

} // namespace
} // namespace korvane
