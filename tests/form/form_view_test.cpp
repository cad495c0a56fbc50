#include "form/defaults.h"
#include "form/form_view.h"
#include "tests/support/sample_device.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

DeviceRecord fullRecord()
{
    DeviceRecord r = sample::record();
    r.settings.dhcp = true;  // not the form's default, so that it shows
    r.cardList = std::vector<std::uint32_t>{1, 2, 3, 4};
    return r;
}

TEST(RecordToForm, EveryKeyShown)
{
    const FormView view = recordToForm(fullRecord(), false);
    EXPECT_EQ(view, (FormView{"collector.korvane-field", "8010", "02:4B:56:12:01:0A", "KV1010100", "A1B2000A",
                              "198.18.1.10", "255.255.255.0", "198.18.1.1", "198.18.1.2", true, false}));
    EXPECT_EQ(recordToForm(fullRecord(), true).manageCard, "2712797194");
}

TEST(RecordToForm, MissingKeysShowDefaults)
{
    const FormView empty{"192.168.35.58", "80", "NULL", "QZ", "", "", "", "", "", false, true};
    EXPECT_EQ(recordToForm(DeviceRecord{}, false), empty);
    EXPECT_EQ(recordToForm(DeviceRecord{}, true).manageCard, "0000000000");

    DeviceRecord settingsOnly;
    settingsOnly.mac = Mac::parse("00:1A:2B:3C:4D:5E");
    settingsOnly.settings.serverPort = 80;
    settingsOnly.settings.dhcp = false;
    settingsOnly.settings.card = 0xFFFFFFFFu;
    const FormView view = recordToForm(settingsOnly, true);
    EXPECT_EQ(view.serverAddr, "192.168.35.58");
    EXPECT_EQ(view.deviceId, "QZ");
    EXPECT_TRUE(view.lockDeviceId);
    EXPECT_EQ(view.manageCard, "4294967295");
    EXPECT_EQ(view.ipAddr, "");

    DeviceRecord secondHalfOnly;
    secondHalfOnly.serverAddrHigh = "tail";
    EXPECT_EQ(recordToForm(secondHalfOnly, false).serverAddr, "192.168.35.58");
}

TEST(RecordToForm, DeviceIdLock)
{
    struct Case {
        const char* id;
        bool locked;
    };
    const Case cases[] = {{"QZ0012", true}, {"qz0012", true}, {"Qz", true}, {"AB0012", false}, {"ZQ20240305", false},
                          {"Q", false}, {"", false}};
    for (const auto& c : cases) {
        DeviceRecord r;
        r.settings.deviceId = c.id;
        EXPECT_EQ(recordToForm(r, false).lockDeviceId, c.locked) << c.id;
    }
}

TEST(Defaults, DatedDeviceId)
{
    struct Case {
        const char* current;
        LocalDate today;
        std::optional<std::string> result;
    };
    const Case cases[] = {
        {"", {2024, 3, 5}, "ZQ20240305"},
        {"", {2024, 12, 28}, "ZQ20241228"},
        {"QZ0012", {2024, 3, 5}, "ZQ20240305"},
        {"Z", {2024, 3, 5}, "ZQ20240305"},
        {"ZQ20230101", {2024, 3, 5}, std::nullopt},
        {"zq-anything", {2024, 3, 5}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(defaultDeviceId(c.current, c.today), c.result) << '"' << c.current << '"';
}

} // namespace
} // namespace korvane
