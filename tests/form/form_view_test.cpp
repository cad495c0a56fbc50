/*
 * Checks the step from a device's record to the texts of its form, and the device ID proposed from
 * a date. Records are built full, empty or with a few parts set, passed to recordToForm, and the
 * view that comes back is compared with expected texts, through expectShown where a whole form is
 * meant. The last test calls defaultDeviceId directly with fixed dates, so its results do not
 * depend on the clock.
 */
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

// The form's texts of each field, its MAC and its lock.
struct Shown {
    std::vector<std::pair<Field, std::string>> texts;
    std::string mac;
    bool lockDeviceId = false;
};

void expectShown(const FormView& view, const Shown& shown)
{
    // EXPECT rather than ASSERT lets the loop go on, so one run names the key of each wrong field.
    for (const auto& [field, text] : shown.texts)
        EXPECT_EQ(view.text(field), text) << fieldInfo(field).key;
    EXPECT_EQ(view.mac, shown.mac);
    EXPECT_EQ(view.lockDeviceId, shown.lockDeviceId);
}

TEST(RecordToForm, EveryKeyShown)
{
    // Card and Card10 show one number in two notations: 0xA1B2000A is 2712797194.
    expectShown(recordToForm(fullRecord()),
                {{{Field::ServerAddr, "collector.korvane-field"}, {Field::ServerPort, "8010"},
                  {Field::DeviceId, "KV1010100"}, {Field::Card, "A1B2000A"}, {Field::Card10, "2712797194"},
                  {Field::Ip, "198.18.1.10"}, {Field::Mask, "255.255.255.0"}, {Field::Gateway, "198.18.1.1"},
                  {Field::Dns, "198.18.1.2"}, {Field::Dhcp, "on"}},
                 "02:4B:56:12:01:0A", false});
}

TEST(RecordToForm, MissingKeysShowDefaults)
{
    // An absent card leaves Card empty but gives ten zeros in Card10. The lock is on because the
    // default ID QZ itself has the locking prefix.
    expectShown(recordToForm(DeviceRecord{}),
                {{{Field::ServerAddr, "192.168.35.58"}, {Field::ServerPort, "80"}, {Field::DeviceId, "QZ"},
                  {Field::Card, ""}, {Field::Card10, "0000000000"}, {Field::Ip, ""}, {Field::Mask, ""},
                  {Field::Gateway, ""}, {Field::Dns, ""}, {Field::Dhcp, "off"}},
                 "NULL", true});

    DeviceRecord settingsOnly;
    settingsOnly.mac = Mac::parse("00:1A:2B:3C:4D:5E");
    settingsOnly.settings.serverPort = 80;
    settingsOnly.settings.dhcp = false;
    // The largest 32-bit number must come out unsigned, with its ten digits.
    settingsOnly.settings.card = 0xFFFFFFFFu;
    const FormView view = recordToForm(settingsOnly);
    EXPECT_EQ(view.text(Field::ServerAddr), "192.168.35.58");
    EXPECT_EQ(view.text(Field::DeviceId), "QZ");
    EXPECT_TRUE(view.lockDeviceId);
    EXPECT_EQ(view.text(Field::Card10), "4294967295");
    EXPECT_EQ(view.text(Field::Ip), "");

    // The second half alone makes no address, so the default is shown instead of "tail".
    DeviceRecord secondHalfOnly;
    secondHalfOnly.serverAddrHigh = "tail";
    EXPECT_EQ(recordToForm(secondHalfOnly).text(Field::ServerAddr), "192.168.35.58");
}

TEST(RecordToForm, DeviceIdLock)
{
    struct Case {
        const char* id;
        bool locked;
    };
    // The first two letters decide, in either case; a lone Q is too short to match.
    const Case cases[] = {{"QZ0012", true}, {"qz0012", true}, {"Qz", true}, {"AB0012", false}, {"ZQ20240305", false},
                          {"Q", false}, {"", false}};
    for (const auto& c : cases) {
        DeviceRecord r;
        r.settings.deviceId = c.id;
        EXPECT_EQ(recordToForm(r).lockDeviceId, c.locked) << c.id;
    }
}

TEST(Defaults, DatedDeviceId)
{
    struct Case {
        const char* current;
        LocalDate today;
        std::optional<std::string> result;
    };
    // Month and day are padded to two digits, so 5 March gives 0305. An ID that already begins
    // with ZQ, in either case, gives no proposal.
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
