#include "cli/change_check.h"
#include "form/write_check.h"

#include <gtest/gtest.h>

#include <tuple>

// The tool merges typed values into the device's own and never goes through
// the window's texts; it must still send what the window sends for the same
// values, and show each change as the window writes the field.
namespace korvane {
namespace {

// A device at 198.18.1.10 as a read decoded it.
DeviceRecord device(std::uint16_t port, bool dhcp, std::uint32_t card)
{
    DeviceRecord record;
    record.settings.serverPort = port;
    record.settings.dhcp = dhcp;
    record.settings.card = card;
    record.settings.ip = Ipv4{{198, 18, 1, 10}};
    record.settings.gateway = Ipv4{{198, 18, 1, 1}};
    record.settings.mask = Ipv4{{255, 255, 255, 0}};
    record.settings.dns = Ipv4{{198, 18, 1, 1}};
    record.settings.deviceId = "KV1";
    record.serverAddrLow = "collector";
    record.settings.serverAddr = "collector";
    return record;
}

// What the window types into a field and what it sends: the address, card
// and port texts that the window accepts come out of the write as the values
// the tool would merge for the same device.
TEST(TypedChange, WindowTextsAndTheToolsMergeSendTheSame)
{
    struct Case {
        const char* name;
        const char* ip;    // as typed in the window
        const char* card;  // hexadecimal, as typed
        Ipv4 typedIp;
        std::uint32_t typedCard;
    };
    const Case cases[] = {
        {"plain", "198.18.1.20", "0000000F", Ipv4{{198, 18, 1, 20}}, 0xF},
        {"leading zeros", "198.018.001.020", "F", Ipv4{{198, 18, 1, 20}}, 0xF},
        {"blanks around", " 198.18.1.20\t", " 0000000f ", Ipv4{{198, 18, 1, 20}}, 0xF},
        {"ideographic spaces", "\u3000198.18.1.20\u3000", "\u3000FFFFFFFF\u3000", Ipv4{{198, 18, 1, 20}}, 0xFFFFFFFF},
        {"all-ones card", "198.18.1.20", "FFFFFFFF", Ipv4{{198, 18, 1, 20}}, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteForm form;
        form.device = "198.18.1.10";
        form.text(Field::ServerAddr) = "collector";
        form.text(Field::ServerPort) = "8010";
        form.text(Field::Card) = c.card;
        form.text(Field::Ip) = c.ip;
        form.text(Field::Gateway) = "198.18.1.1";
        form.text(Field::Mask) = "255.255.255.0";
        form.text(Field::Dns) = "198.18.1.1";
        form.text(Field::DeviceId) = "KV1";
        const auto window = checkWrite(form);
        ASSERT_TRUE(std::holds_alternative<WritePlan>(window));

        Settings changes;
        changes.ip = c.typedIp;
        changes.card = c.typedCard;
        const auto tool = checkChange("198.18.1.10", device(8010, false, 0x1), changes);
        ASSERT_TRUE(std::holds_alternative<CheckedChange>(tool));
        EXPECT_EQ(std::get<CheckedChange>(tool).plan.parameters, std::get<WritePlan>(window).parameters);
    }
}

TEST(TypedChange, TheToolShowsChangesAsTheWindowWritesThem)
{
    Settings changes;
    changes.ip = Ipv4{{10, 0, 0, 5}};
    changes.card = 0x1;
    changes.dhcp = false;
    changes.serverPort = 65535;
    const auto result = checkChange("198.18.1.10", device(80, true, 0xFFFFFFFF), changes);
    ASSERT_TRUE(std::holds_alternative<CheckedChange>(result));
    std::vector<std::tuple<std::string, std::string, std::string>> shown;
    for (const FieldDifference& d : std::get<CheckedChange>(result).differences)
        shown.emplace_back(std::string(d.column), d.before, d.after);
    EXPECT_EQ(shown, (std::vector<std::tuple<std::string, std::string, std::string>>{
                         {"ip", "198.18.1.10", "10.0.0.5"},
                         {"serverPort", "80", "65535"},
                         {"card", "FFFFFFFF", "00000001"},
                         {"dhcp", "on", "off"}}));
}

} // namespace
} // namespace korvane
