#include "form/fields.h"
#include "protocol/written_fields.h"
#include "tests/support/sample_device.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(WrittenFields, OnlyWhatTheWriteChanges)
{
    struct Case {
        const char* name;
        void (*change)(DeviceRecord&);
        std::vector<WrittenField> expected;
    };
    const Case cases[] = {
        {"the device holds it all", [](DeviceRecord&) {}, {}},
        {"device ID read with blanks around it", [](DeviceRecord& r) { r.settings.deviceId = "KV1010100  "; }, {}},
        {"port and DHCP differ",
         [](DeviceRecord& r) {
             r.settings.serverPort = 8136;
             r.settings.dhcp = true;
         },
         {{"serverPort", "8136", "8010"}, {"dhcp", "on", "off"}}},
        {"address and card differ",
         [](DeviceRecord& r) {
             r.settings.ip = Ipv4::parse("198.18.1.99");
             r.settings.card = 0x00000000u;
         },
         {{"ip", "198.18.1.99", "198.18.1.10"}, {"card", "00000000", "A1B2000A"}}},
        {"server address half never read",
         [](DeviceRecord& r) {
             r.serverAddrLow.reset();
             r.settings.serverAddr.reset();
         },
         {{"serverAddr", std::nullopt, "collector.korvane-field"}}},
    };
    for (const Case& c : cases) {
        DeviceRecord record = sample::record();
        c.change(record);
        EXPECT_EQ(writtenFields(&record, sample::parameters()), c.expected) << c.name;
    }
}

// Every field with a column of its own in the field table, in its order.
TEST(WrittenFields, WithoutARecordEveryFieldWithNothingBefore)
{
    std::vector<std::string_view> keys;
    for (const FieldInfo& info : kFields)
        if (hasOwnColumn(info))
            keys.push_back(info.key);
    const auto fields = writtenFields(nullptr, sample::parameters());
    // Stops the test here on a mismatch, as the loop indexes both lists together.
    ASSERT_EQ(fields.size(), keys.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].key, keys[i]);
        EXPECT_EQ(fields[i].before, std::nullopt);
    }
    // Positions 5 and 8 are the port and the DHCP flag in table order; reordering the field table
    // moves them.
    EXPECT_EQ(fields[5].after, "8010");
    EXPECT_EQ(fields[8].after, "off");
}

} // namespace
} // namespace korvane
