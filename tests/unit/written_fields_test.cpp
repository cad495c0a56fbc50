/*
 * Checks the list of fields that a write would change on a device, each with its key, the text
 * before and the text after. The first test starts from a record that matches the write, alters it
 * and expects just the altered fields. The second passes no record at all and expects the full
 * list.
 */
#include "protocol/written_fields.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// The server address has 17 characters, one more than the low half of the record below holds, so
// both halves take part in the comparison.
WriteParameters written()
{
    return {.port = 9000,
            .dhcp = true,
            .card = 0x00BC614E,
            .ip = {198, 18, 1, 10},
            .gateway = {198, 18, 1, 1},
            .mask = {255, 255, 255, 0},
            .dns = {198, 18, 1, 2},
            .serverAddr = "collector.example",
            .deviceId = "AB-01"};
}

// The record a read of a device holding exactly written() gives.
DeviceRecord holdingWritten()
{
    DeviceRecord record;
    record.mac = Mac::parse("00:1A:2B:3C:4D:5E");
    record.port = 9000;
    record.dhcp = true;
    record.mCard = 0x00BC614Eu;
    record.addr = Ipv4::parse("198.18.1.10");
    record.gateway = Ipv4::parse("198.18.1.1");
    record.mask = Ipv4::parse("255.255.255.0");
    record.dns = Ipv4::parse("198.18.1.2");
    record.deviceId = "AB-01";
    record.serverAddrLow = "collector.exampl";
    record.serverAddrHigh = "e";
    return record;
}

TEST(WrittenFields, OnlyWhatTheWriteChanges)
{
    struct Case {
        const char* name;
        void (*change)(DeviceRecord&);
        std::vector<WrittenField> expected;
    };
    // The lists are compared in order, so the expected entries stand in the order of the keys.
    // Cards appear as eight hex digits and DHCP as on or off. When one half of the server address
    // was not read, the old value counts as unknown and before is empty, although the other half
    // is there.
    const Case cases[] = {
        {"the device holds it all", [](DeviceRecord&) {}, {}},
        {"device ID read with blanks around it", [](DeviceRecord& r) { r.deviceId = "AB-01  "; }, {}},
        {"port and DHCP differ",
         [](DeviceRecord& r) {
             r.port = 8136;
             r.dhcp = false;
         },
         {{"serverPort", "8136", "9000"}, {"dhcp", "off", "on"}}},
        {"address and card differ",
         [](DeviceRecord& r) {
             r.addr = Ipv4::parse("198.18.1.99");
             r.mCard = 0x00000000u;
         },
         {{"ip", "198.18.1.99", "198.18.1.10"}, {"card", "00000000", "00BC614E"}}},
        {"server address half never read",
         [](DeviceRecord& r) { r.serverAddrLow.reset(); },
         {{"serverAddr", std::nullopt, "collector.example"}}},
    };
    for (const Case& c : cases) {
        DeviceRecord record = holdingWritten();
        c.change(record);
        EXPECT_EQ(writtenFields(&record, written()), c.expected) << c.name;
    }
}

TEST(WrittenFields, WithoutARecordEveryFieldWithNothingBefore)
{
    const auto fields = writtenFields(nullptr, written());
    // Stops the test on a wrong size, since the loop and the fixed positions below index into the
    // list.
    ASSERT_EQ(fields.size(), writtenFieldKeys().size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].key, writtenFieldKeys()[i]);
        EXPECT_EQ(fields[i].before, std::nullopt);
    }
    // Positions 5 and 8 are the server port and DHCP, so a new order of the keys has to be carried
    // over to these two lines.
    EXPECT_EQ(fields[5].after, "9000");
    EXPECT_EQ(fields[8].after, "on");
}

} // namespace
} // namespace korvane
