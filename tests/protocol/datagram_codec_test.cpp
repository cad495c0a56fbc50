/*
 * Pins the wire form of the four kinds of datagram (block read, block reply, block write, command)
 * against bytes written out as hex. The tables run an encoder and its decoder over the same bytes,
 * so a mistake made alike in both still shows. The read sequence is checked through the read
 * decoder, which the first tests establish. Refused input is covered too: wrong length, wrong
 * leading bytes, wrong closing byte.
 */
#include "tests/support/hex.h"

#include "protocol/block_reply.h"
#include "protocol/command_request.h"
#include "protocol/read_block_request.h"
#include "protocol/read_sequence.h"
#include "protocol/write_block_request.h"

#include <gtest/gtest.h>

#include <string_view>
#include <variant>

namespace korvane {
namespace {

// What a parse gave, named by the alternative's type.
std::string_view kindOf(const ParsedReply& parsed)
{
    // std::visit needs an overload for each alternative, so a new kind of parse result that none
    // of these accepts stops the build here.
    struct Name {
        std::string_view operator()(const NotAReply&) const { return "not a reply"; }
        std::string_view operator()(const TruncatedReply&) const { return "truncated"; }
        std::string_view operator()(const BlockReply&) const { return "reply"; }
    };
    return std::visit(Name{}, parsed);
}

TEST(ReadBlockRequest, KnownOffsetsBothWays)
{
    struct Case {
        const char* name;
        std::uint16_t offset;
        const char* bytes;
    };
    // The offset travels low byte first: 752 is 0x02F0 and goes out as F0 02, while 256 gives 00
    // 01.
    const Case cases[] = {
        {"offset 0", 0, "01 0A 00 00"},
        {"offset 80", 80, "01 0A 50 00"},
        {"offset 256", 256, "01 0A 00 01"},
        {"offset 752", 752, "01 0A F0 02"},
        {"offset 65535", 65535, "01 0A FF FF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toVector(encodeReadBlockRequest(c.offset)), hex(c.bytes));
        EXPECT_EQ(decodeReadBlockRequest(hex(c.bytes)), c.offset);
    }
}

TEST(ReadBlockRequest, RejectsOtherDatagrams)
{
    // In order: nothing, one byte short, one byte long, a write's second byte, a reply's first
    // byte, and a command of the same four-byte length.
    for (const char* bytes : {"", "01 0A 00", "01 0A 00 00 00", "01 0D 00 00", "FE 0A 00 00", "0C 00 00 0D"})
        EXPECT_FALSE(decodeReadBlockRequest(hex(bytes))) << bytes;
}

TEST(ReadSequence, ParametersFirstThenEveryCardBlock)
{
    const auto requests = readSequence();
    // Five parameter blocks and 32 card blocks. This must be an ASSERT, since the lines below
    // index up to 36.
    ASSERT_EQ(requests.size(), 37u);
    // Offset 32 is not asked for: the sequence steps from 16 straight to 48.
    const std::uint16_t head[] = {0, 16, 48, 64, 80};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(decodeReadBlockRequest(requests[i]), head[i]);
    // The last card block is at 256 + 16 * 31 = 752, the F0 02 checked below.
    for (std::size_t i = 0; i < 32; ++i)
        EXPECT_EQ(decodeReadBlockRequest(requests[5 + i]), 256 + 16 * i);
    EXPECT_EQ(toVector(requests[5]), hex("01 0A 00 01"));
    EXPECT_EQ(toVector(requests[36]), hex("01 0A F0 02"));
}

TEST(BlockReply, AddressBlockBothWays)
{
    const auto bytes = hex("FE 0A 10 00 C0 A8 24 69 C0 A8 24 01 FF FF FF 00 C0 A8 24 01");
    // Kept in a named variable because get_if returns a pointer into it.
    const auto parsed = parseBlockReply(bytes);
    const auto* reply = std::get_if<BlockReply>(&parsed);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->offset, 16);
    EXPECT_EQ(toVector(reply->data), hex("C0 A8 24 69 C0 A8 24 01 FF FF FF 00 C0 A8 24 01"));
    EXPECT_EQ(toVector(encodeBlockReply(reply->offset, reply->data)), bytes);
}

TEST(BlockReply, ClassifiesWhatIsNotAWholeReply)
{
    struct Case {
        const char* name;
        const char* bytes;
        std::string_view kind;
    };
    // The first two bytes decide before the length does: the write echo has the full 20 bytes yet
    // is no reply, and a bare FE 0A is already a truncated one. A whole reply is 4 header bytes
    // and 16 of data, and bytes after the 20th are ignored.
    const Case cases[] = {
        {"empty", "", "not a reply"},
        {"one byte", "FE", "not a reply"},
        {"read request of another program", "01 0A 00 00", "not a reply"},
        {"write echo", "FE 0D 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", "not a reply"},
        {"header only", "FE 0A", "truncated"},
        {"19 bytes", "FE 0A 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", "truncated"},
        {"20 bytes", "FE 0A 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", "reply"},
        {"longer, extra ignored", "FE 0A 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 77 77", "reply"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kindOf(parseBlockReply(hex(c.bytes))), c.kind) << c.name;
}

TEST(WriteBlockRequest, EncodesAnyOffsetAndDecodesBack)
{
    struct Case {
        const char* name;
        std::uint16_t offset;
        const char* data;
        const char* bytes;
    };
    // The data may have any length from one byte up and start at any offset, not just at a block's
    // edge: 10 bytes at 6, 16 at 16, one at 0x1234. Port 80 becomes 50 00, and the card 0x12345678
    // becomes 78 56 34 12.
    const Case cases[] = {
        {"settings, port 80, dhcp off, card 12345678", 6, "50 00 00 00 00 00 78 56 34 12",
         "01 0D 06 00 50 00 00 00 00 00 78 56 34 12"},
        {"addresses", 16, "C0 A8 24 69 C0 A8 24 01 FF FF FF 00 C0 A8 24 01",
         "01 0D 10 00 C0 A8 24 69 C0 A8 24 01 FF FF FF 00 C0 A8 24 01"},
        {"one byte high offset", 0x1234, "AB", "01 0D 34 12 AB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = hex(c.data);
        const auto bytes = encodeWriteBlockRequest(c.offset, data);
        EXPECT_EQ(bytes, hex(c.bytes));
        const auto decoded = decodeWriteBlockRequest(bytes);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->offset, c.offset);
        EXPECT_EQ(toVector(decoded->data), data);
    }
    // A header without data is refused, and so is a read's code even when a data byte follows.
    EXPECT_FALSE(decodeWriteBlockRequest(hex("01 0D 06 00")));
    EXPECT_FALSE(decodeWriteBlockRequest(hex("01 0A 06 00 01")));
}

TEST(WriteBlockRequest, DhcpOn)
{
    // Offset 8 is where the flag lies in the settings write above, which starts at 6 with two
    // bytes of port. One byte is written, so the port stays out of it.
    EXPECT_EQ(encodeDhcpOnRequest(), hex("01 0D 08 00 01"));
}

TEST(CommandRequest, EveryCodeBothWays)
{
    struct Case {
        const char* name;
        CommandCode code;
        std::uint8_t argument;
        const char* bytes;
    };
    const Case cases[] = {
        {"reboot", CommandCode::Reboot, 0, "0C 00 00 0D"},
        {"clear cards", CommandCode::ClearCards, 0, "0C 01 00 0D"},
        {"delete plug 1", CommandCode::DeletePlug, 1, "0C 02 01 0D"},
        {"delete plug 7", CommandCode::DeletePlug, 7, "0C 02 07 0D"},
        {"set channel 15", CommandCode::SetChannel, 15, "0C 03 0F 0D"},
        {"search", CommandCode::Search, 0, "0C 04 00 0D"},
        {"lock", CommandCode::Lock, 0, "0C 05 00 0D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toVector(encodeCommandRequest(c.code, c.argument)), hex(c.bytes));
        const auto decoded = decodeCommandRequest(hex(c.bytes));
        ASSERT_TRUE(decoded);
        // The decoder gives the code as a raw byte, so the enumerator is cast for the comparison.
        EXPECT_EQ(decoded->code, static_cast<std::uint8_t>(c.code));
        EXPECT_EQ(decoded->argument, c.argument);
    }
    // The closing 0D is checked, and so is the exact length of four bytes.
    EXPECT_FALSE(decodeCommandRequest(hex("0C 00 00 0E")));
    EXPECT_FALSE(decodeCommandRequest(hex("0C 00 00 0D 00")));
}

} // namespace
} // namespace korvane
