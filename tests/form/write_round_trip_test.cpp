/*
 * Follows parameters from the form to a device's memory and back. encodeWriteSequence turns them
 * into five write datagrams, whose bytes are checked first; ParameterMemory then plays the device
 * by applying them and serving 16-byte blocks. Those blocks, wrapped as replies, go into a
 * DeviceList, whose record recordToForm shows again. The writes must be applied before the blocks
 * are read, since the replies are built from the memory as it stands.
 */
#include "tests/support/hex.h"
#include "tests/support/sample_device.h"

#include "form/form_view.h"
#include "form/write_check.h"
#include "protocol/device_list.h"
#include "protocol/parameter_memory.h"
#include "protocol/read_sequence.h"
#include "protocol/write_block_request.h"
#include "protocol/write_sequence.h"

#include <gtest/gtest.h>

#include <numeric>

namespace korvane {
namespace {

TEST(WriteSequence, FiveDatagramsInOrder)
{
    const auto datagrams = encodeWriteSequence(sample::parameters());
    // After 01 0D comes the memory offset, low byte first, then the data. Here offset 6 takes the
    // port (4A 1F is 0x1F4A, 8010), the DHCP byte, three zeros and the card 0xA1B2000A, also low
    // byte first.
    EXPECT_EQ(datagrams[0], hex("01 0D 06 00 4A 1F 00 00 00 00 0A 00 B2 A1"));
    // The addresses go out as IP, gateway, mask, DNS, which is not the order of the form's fields.
    EXPECT_EQ(datagrams[1], hex("01 0D 10 00 C6 12 01 0A C6 12 01 01 FF FF FF 00 C6 12 01 02"));
    // The server address is split at 16 bytes over offsets 64 and 80: "collector.korvan" and
    // "e-field", the rest zero.
    EXPECT_EQ(datagrams[2], hex("01 0D 40 00 63 6F 6C 6C 65 63 74 6F 72 2E 6B 6F 72 76 61 6E"));
    EXPECT_EQ(datagrams[3], hex("01 0D 50 00 65 2D 66 69 65 6C 64 00 00 00 00 00 00 00 00 00"));
    EXPECT_EQ(datagrams[4], hex("01 0D 30 00 4B 56 31 30 31 30 31 30 30 00 00 00 00 00 00 00"));
}

TEST(WriteSequence, DhcpAndShortServerAddress)
{
    Settings p = sample::parameters();
    p.dhcp = true;
    p.serverAddr = "192.168.35.58";
    const auto datagrams = encodeWriteSequence(p);
    // Index 6 is the DHCP byte: four header bytes and two of the port come before it.
    EXPECT_EQ(datagrams[0][6], 1);
    EXPECT_EQ(datagrams[2], hex("01 0D 40 00 31 39 32 2E 31 36 38 2E 33 35 2E 35 38 00 00 00"));
    // The second half is sent even when the address fits in the first, so that the tail of a
    // longer, older address is overwritten with zeros.
    EXPECT_EQ(datagrams[3], hex("01 0D 50 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
}

TEST(WriteSequence, TextsAreCutAtWholeCharacters)
{
    struct Case {
        const char* name;
        std::string serverAddr;
        std::string deviceId;
        std::string serverSent;
        std::string deviceIdSent;
    };
    const std::string han = "\xE6\x9C\x8D";  // 3 bytes
    // The limits are 32 bytes for the server address and 12 for the device ID. With 30 letters, a
    // 3-byte character would end at byte 33, so it is dropped whole; with 29 it ends at 32 and
    // stays. For the ID, 11 + 3 is too long and 9 + 3 just fits.
    const Case cases[] = {
        {"ascii longer than the areas", std::string(40, 'a'), "ABCDEFGHIJKLMNOP", std::string(32, 'a'), "ABCDEFGHIJKL"},
        {"multi-byte characters", std::string(30, 'a') + han, "ABCDEFGHIJK\xE6\x9C\x8D", std::string(30, 'a'),
         "ABCDEFGHIJK"},
        {"exactly fitting", std::string(29, 'a') + han, "ABCDEFGHI\xE6\x9C\x8D", std::string(29, 'a') + han,
         "ABCDEFGHI\xE6\x9C\x8D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings p = sample::parameters();
        p.serverAddr = c.serverAddr;
        p.deviceId = c.deviceId;
        ParameterMemory memory;
        for (const auto& d : encodeWriteSequence(p))
            ASSERT_TRUE(memory.applyWrite(d));
        DeviceList list;
        // Offset 48 holds the device ID, 64 and 80 the two halves of the server address.
        for (const std::uint16_t offset : {48, 64, 80})
            list.receive("10.0.0.1", toVector(encodeBlockReply(offset, memory.readBlock(offset)->data)));
        EXPECT_EQ(shownText(list.at(0).record->settings.serverAddr), c.serverSent);
        EXPECT_EQ(shownText(list.at(0).record->settings.deviceId), c.deviceIdSent);
    }
}

ParameterMemory realisticMemory()
{
    ParameterMemory memory;
    auto bytes = memory.bytes();
    // Byte i gets i + 1 modulo 256, so a value read back tells where it came from.
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});  // nothing zero by accident
    return memory;
}

TEST(ParameterMemory, ReadBlocksAndWritesStayInside)
{
    ParameterMemory memory = realisticMemory();
    // The memory ends at 768: a block at 752 just fits, one at 753 would need a byte more. 65535
    // makes sure that adding the block size does not wrap around 16 bits.
    EXPECT_TRUE(memory.readBlock(752));
    EXPECT_FALSE(memory.readBlock(753));
    EXPECT_FALSE(memory.readBlock(65535));
    const ParameterMemory before = memory;
    // 760 + 9 is 769, one byte too far; the write at 759 below ends exactly at 768. A refused
    // write must not be applied in part, hence the comparison with the earlier copy.
    EXPECT_FALSE(memory.applyWrite(encodeWriteBlockRequest(760, std::vector<std::uint8_t>(9, 0))));
    EXPECT_FALSE(memory.applyWrite(hex("01 0A 06 00 01")));
    EXPECT_EQ(memory, before);
    EXPECT_TRUE(memory.applyWrite(encodeWriteBlockRequest(759, std::vector<std::uint8_t>(9, 0))));
}

// What the form writes through the five datagrams, read back through the 37
// block replies and shown again, gives back the same form.
TEST(ParameterMemory, FormRoundTrip)
{
    WriteForm form;
    form.device = "198.18.0.10";
    form.text(Field::ServerAddr) = "device-gateway.example.com:9000";  // 32 characters, no terminating zero
    form.text(Field::ServerPort) = "9000";
    form.text(Field::Dhcp) = "on";
    form.tenDigit = true;
    form.text(Field::Card) = "4294967295";
    form.text(Field::Ip) = "198.18.0.10";
    form.text(Field::Gateway) = "198.18.0.1";
    form.text(Field::Mask) = "255.255.254.0";
    form.text(Field::Dns) = "198.18.0.2";
    form.text(Field::DeviceId) = "QZ2024-0001";

    // std::get throws if the form was refused, which ends the test here.
    const auto plan = std::get<WritePlan>(checkWrite(form));
    ParameterMemory memory = realisticMemory();
    const ParameterMemory before = memory;
    for (const auto& datagram : encodeWriteSequence(plan.parameters))
        ASSERT_TRUE(memory.applyWrite(datagram));

    // Only the written areas may change: port to card, the addresses, the
    // device ID and the server address.
    for (std::size_t i = 0; i < kMemorySize; ++i) {
        // By the offsets sent above, these are bytes 6 to 31 and 48 to 95.
        const bool written = (i >= kWriteParamsOffset && i < kAddressesOffset + 4 * kIpv4Size)
                          || (i >= kDeviceIdOffset && i < kServerAddrOffset + kServerAddrSize);
        if (!written) {
            ASSERT_EQ(memory.bytes()[i], before.bytes()[i]) << "offset " << i;
        }
    }

    DeviceList list;
    for (const auto& request : readSequence()) {
        const auto reply = memory.readBlock(*decodeReadBlockRequest(request));
        list.receive("198.18.0.10", toVector(encodeBlockReply(reply->offset, reply->data)));
    }
    const DeviceRecord& record = *list.at(0).record;
    const FormView shown = recordToForm(record);
    for (const FieldInfo& info : kFields) {
        if (inForm(info, form.tenDigit)) {
            EXPECT_EQ(shown.text(info.id), form.text(info.id)) << info.key;
        }
    }
    EXPECT_EQ(shown.mac, "01:02:03:04:05:06");
    EXPECT_TRUE(shown.lockDeviceId);
    ASSERT_TRUE(record.cardList);
    // 128 numbers of four bytes fill 32 of the 37 blocks.
    EXPECT_EQ(record.cardList->size(), 128u);
    EXPECT_EQ(record.cardList->front(), 0x04030201u);  // bytes 257, 258, 259, 260 mod 256
}

} // namespace
} // namespace korvane
