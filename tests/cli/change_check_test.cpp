/*
 * Checks how a requested change is judged against what a device already holds. setChangeField
 * fills a Settings with the values given, checkChange lays them over the device's record and
 * returns either a CheckedChange with the full parameters and the differences or a Refusal, and
 * holdsChanges tells whether the device has the values already. The tests start from the sample
 * device and alter single members of its record. Texts get special care, since a device may hold
 * bytes that are not UTF-8 and must get them back unaltered.
 */
#include "cli/change_check.h"
#include "tests/support/refusal_print.h"
#include "tests/support/sample_device.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// The sample device with a card number of 0, which the window refuses to send.
DeviceRecord cardless()
{
    DeviceRecord record = sample::record();
    record.settings.card = 0x00000000u;
    return record;
}

// The sample device with an ID beginning with QZ, which locks it.
DeviceRecord locked(const char* deviceId)
{
    DeviceRecord record = sample::record();
    record.settings.deviceId = deviceId;
    return record;
}

// Builds a change request in which only what the function sets counts as given. The parameter is a
// plain function pointer, so the lambdas passed here cannot capture anything.
Settings changesOf(void (*set)(Settings&))
{
    Settings changes;
    set(changes);
    return changes;
}

TEST(DeviceChange, KeepsEveryValueNotGiven)
{
    // Only two values are given, yet the plan must hold the complete parameters: the expectation
    // is the sample's set with those two replaced.
    Settings changes;
    changes.gateway = Ipv4{{198, 18, 1, 254}};
    changes.card = 0x12345678;
    const auto result = checkChange("198.18.1.10", sample::record(), changes);
    // The streamed part is evaluated only when the assertion fails. That is why std::get<Refusal>
    // does not throw here for an accepted change.
    ASSERT_TRUE(std::holds_alternative<CheckedChange>(result)) << std::get<Refusal>(result).message;
    const auto& change = std::get<CheckedChange>(result);
    EXPECT_EQ(change.plan.device, "198.18.1.10");
    Settings expected = sample::parameters();
    expected.gateway = {198, 18, 1, 254};
    expected.card = 0x12345678;
    EXPECT_EQ(change.plan.parameters, expected);
    // Differences carry the texts a user reads, not raw values: the card 0x12345678 appears as
    // eight hex digits. Gateway comes before card, and the positions are checked.
    ASSERT_EQ(change.differences.size(), 2u);
    EXPECT_EQ(change.differences[0].column, "gateway");
    EXPECT_EQ(change.differences[0].before, "198.18.1.1");
    EXPECT_EQ(change.differences[0].after, "198.18.1.254");
    EXPECT_EQ(change.differences[1].column, "card");
    EXPECT_EQ(change.differences[1].before, "A1B2000A");
    EXPECT_EQ(change.differences[1].after, "12345678");
}

// GBK "大厅01" as the device holds it, and as it is shown.
TEST(DeviceChange, TextsNotUtf8AreWrittenBackAsTheDevicesBytes)
{
    DeviceRecord record = sample::record();
    record.settings.deviceId = "\uFFFD\uFFFD\uFFFD\uFFFD01";
    // The literal is split because a hex escape takes in every hex digit after it: "\xFC01" would
    // be read as one character that is too large.
    record.settings.deviceId = "\xB4\xF3\xCC\xFC" "01";
    // The record holds the server address in two parts as well as joined, so all three are set to
    // agree.
    record.serverAddrLow = "srv-\xB7\xFE";
    record.serverAddrHigh = "";
    record.settings.serverAddr = "srv-\xB7\xFE";
    struct Case {
        const char* name;
        void (*set)(Settings&);
        std::string deviceId;
        std::string serverAddr;
        std::size_t differences;
    };
    // The ID as shown has one replacement mark for each of the four bytes that are not UTF-8, then
    // 01. Giving that text back counts as no change, and the plan keeps the original bytes instead
    // of writing the marks to the device. The raw bytes themselves, as a backup supplies them,
    // count as unchanged too.
    const Case cases[] = {
        {"the port alone", [](Settings& c) { c.serverPort = 9999; }, "\xB4\xF3\xCC\xFC" "01", "srv-\xB7\xFE", 1},
        {"the ID as shown", [](Settings& c) { c.deviceId = "\uFFFD\uFFFD\uFFFD\uFFFD01"; }, "\xB4\xF3\xCC\xFC" "01", "srv-\xB7\xFE", 0},
        {"a new ID", [](Settings& c) { c.deviceId = "NEW-01"; }, "NEW-01", "srv-\xB7\xFE", 1},
        {"bytes from a backup", [](Settings& c) { c.serverAddr = "srv-\xB7\xFE"; }, "\xB4\xF3\xCC\xFC" "01", "srv-\xB7\xFE", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = checkChange("198.18.1.10", record, changesOf(c.set));
        ASSERT_TRUE(std::holds_alternative<CheckedChange>(result)) << std::get<Refusal>(result).message;
        const auto& change = std::get<CheckedChange>(result);
        EXPECT_EQ(change.plan.parameters.deviceId, c.deviceId);
        EXPECT_EQ(change.plan.parameters.serverAddr, c.serverAddr);
        EXPECT_EQ(change.differences.size(), c.differences);
        // holdsChanges has to agree with checkChange: it is true exactly when the list of
        // differences is empty.
        EXPECT_EQ(holdsChanges("198.18.1.10", record, changesOf(c.set)), c.differences == 0);
    }
}

TEST(DeviceChange, ValuesTheDeviceHoldsChangeNothing)
{
    // These are the values the sample device already has. Such a request is accepted with nothing
    // to write; it is not a refusal.
    Settings changes;
    changes.serverPort = 8010;
    changes.dhcp = false;
    changes.deviceId = "KV1010100";
    const auto result = checkChange("198.18.1.10", sample::record(), changes);
    ASSERT_TRUE(std::holds_alternative<CheckedChange>(result));
    EXPECT_TRUE(std::get<CheckedChange>(result).differences.empty());
}

TEST(DeviceChange, RefusesWhatTheWindowWouldRefuse)
{
    struct Case {
        const char* name;
        DeviceRecord record;
        Settings changes;
        std::optional<Refusal> refusal;  // none: accepted
    };
    const DeviceRecord noCard = cardless();
    // The lower-case prefix shows that the lock does not depend on the case of the letters.
    const DeviceRecord lockedId = locked("qz0012");
    DeviceRecord noGateway = sample::record();
    // An address value that was never read is unset, and the plan then lacks a full set of
    // addresses. So even a change of the card alone is refused, and the message shows the gap as
    // two blanks between mask and DNS.
    noGateway.settings.gateway.reset();
    const Settings newCard = changesOf([](Settings& c) { c.card = 1; });
    const Settings newId = changesOf([](Settings& c) { c.deviceId = "AB0012"; });
    const Settings sameId = changesOf([](Settings& c) { c.deviceId = "qz0012"; });
    // The checks look at the values after the change, not at those before it: a card of 0 is
    // refused when left alone and passes once the request replaces it. For a locked device only a
    // different ID is refused, so the same ID or a new card goes through.
    const Case cases[] = {
        {"the device's card is 0", noCard, {},
         Refusal{"198.18.1.10", "card", "00000000", "卡号错误：198.18.1.10 现有管理卡 00000000，请用 card 或 card10 给出新卡号"}},
        {"a new card mends it", noCard, newCard, std::nullopt},
        {"a QZ device ID is locked", lockedId, newId,
         Refusal{"198.18.1.10", "deviceId", "qz0012", "设备编号已锁定：198.18.1.10 的设备编号 qz0012 不能修改"}},
        {"the same QZ device ID passes", lockedId, sameId, std::nullopt},
        {"other changes to a QZ device pass", lockedId, newCard, std::nullopt},
        {"a gateway never read", noGateway, newCard,
         Refusal{"198.18.1.10", "gateway", "198.18.1.10 255.255.255.0  198.18.1.2",
                 "ip地址错误：198.18.1.10 现有地址 198.18.1.10 255.255.255.0  198.18.1.2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = checkChange("198.18.1.10", c.record, c.changes);
        // If a case that should be refused is accepted, std::get throws and the test fails on that
        // as well.
        if (!c.refusal)
            EXPECT_TRUE(std::holds_alternative<CheckedChange>(result));
        else
            EXPECT_EQ(std::get<Refusal>(result), *c.refusal);
    }
}

TEST(DeviceChange, HoldingTheValuesIsDecidedBeforeAnyCheck)
{
    // The two answers are independent: holds is what holdsChanges says, passes is whether
    // checkChange accepts. A device with card 0 that already has the wanted port gives true and
    // false, so asking holdsChanges first spares it a refusal when there is nothing to write.
    struct Case {
        const char* name;
        DeviceRecord record;
        Settings changes;
        bool holds;
        bool passes;  // checkChange accepts it
    };
    const DeviceRecord noCard = cardless();
    const DeviceRecord lockedId = locked("QZ0012");
    const Settings samePort = changesOf([](Settings& c) { c.serverPort = 8010; });
    const Settings newPort = changesOf([](Settings& c) { c.serverPort = 8011; });
    // The blanks are put straight into the Settings, without the trimming of setChangeField, so
    // the comparison itself has to ignore them.
    const Settings sameId = changesOf([](Settings& c) { c.deviceId = " QZ0012 "; });
    const Settings newId = changesOf([](Settings& c) { c.deviceId = "AB0012"; });
    const Settings zeroCard = changesOf([](Settings& c) { c.card = 0; });
    const Case cases[] = {
        {"card 0, the port it has", noCard, samePort, true, false},
        {"card 0, nothing given", noCard, {}, true, false},
        {"card 0, its own card again", noCard, zeroCard, true, false},
        {"card 0, a new port", noCard, newPort, false, false},
        {"QZ-locked, the same ID with blanks", lockedId, sameId, true, true},
        {"QZ-locked, a new ID", lockedId, newId, false, false},
        {"a good device, a new port", sample::record(), newPort, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(holdsChanges("198.18.1.10", c.record, c.changes), c.holds);
        EXPECT_EQ(std::holds_alternative<CheckedChange>(checkChange("198.18.1.10", c.record, c.changes)), c.passes);
    }
}

TEST(FieldChange, TextsAreCheckedInTheBytesTheDatagramHolds)
{
    // The limits are 12 bytes for the device ID and 32 for the server address, counted in UTF-8.
    // Each Chinese character here takes 3 bytes: four fill the ID and one more letter makes 13,
    // while ten plus ".c" make 32 and ".cn" makes 33.
    Settings changes;
    EXPECT_TRUE(setChangeField(changes, Field::DeviceId, "设备编号"));  // 12 bytes
    EXPECT_FALSE(setChangeField(changes, Field::DeviceId, "设备编号A"));
    EXPECT_FALSE(setChangeField(changes, Field::DeviceId, "设备编号设备编号设备编号"));  // 12 characters, 36 bytes
    EXPECT_TRUE(setChangeField(changes, Field::DeviceId, "ABCDEFGHIJKL"));
    EXPECT_TRUE(setChangeField(changes, Field::ServerAddr, "服务器服务器服务器服.c"));  // 32 bytes
    EXPECT_FALSE(setChangeField(changes, Field::ServerAddr, "服务器服务器服务器服.cn"));
    EXPECT_TRUE(setChangeField(changes, Field::DeviceId, "  AB12 "));
    EXPECT_EQ(changes.deviceId, "AB12");
    // Text that is not valid UTF-8 is refused when typed, though it is short enough. An empty
    // server address, by contrast, is a value that can be given.
    EXPECT_FALSE(setChangeField(changes, Field::ServerAddr, "bad \xFF utf-8"));
    EXPECT_TRUE(setChangeField(changes, Field::ServerAddr, ""));
    EXPECT_EQ(changes.serverAddr, "");
}

// changeText gives back what setChangeField took, in the one way each field
// is written.
TEST(FieldChange, TextsComeBackAsTheUserWritesThem)
{
    struct Case {
        const char* name;
        Field given;
        const char* text;
        Field shown;
        const char* expected;
    };
    // Card and Card10 are two notations of one stored number, so a value given in one can be read
    // in the other: A1B2000A is 2712797194, and 255 is FF padded to eight digits. The last case
    // sets one field and reads another, which gives an empty text.
    const Case cases[] = {
        {"address", Field::Dns, "198.18.1.2", Field::Dns, "198.18.1.2"},
        {"port without its leading zeros", Field::ServerPort, "0080", Field::ServerPort, "80"},
        {"card in upper-case hex", Field::Card, "a1b2000a", Field::Card, "A1B2000A"},
        {"card given in hex, shown in decimal", Field::Card, "A1B2000A", Field::Card10, "2712797194"},
        {"card given in decimal, shown in hex", Field::Card10, "255", Field::Card, "000000FF"},
        {"DHCP as on or off", Field::Dhcp, "yes", Field::Dhcp, "on"},
        {"device ID without blanks", Field::DeviceId, " KV1 ", Field::DeviceId, "KV1"},
        {"server address as given", Field::ServerAddr, "collector", Field::ServerAddr, "collector"},
        {"a field not given", Field::Ip, "198.18.1.10", Field::Gateway, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings changes;
        ASSERT_TRUE(setChangeField(changes, c.given, c.text));
        EXPECT_EQ(changeText(changes, c.shown), c.expected);
    }
}

} // namespace
} // namespace korvane
