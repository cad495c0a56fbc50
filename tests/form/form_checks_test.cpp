#include "tests/support/hex.h"

#include "form/conflict_message.h"
#include "form/port_value.h"
#include "form/write_check.h"
#include "tests/support/refusal_print.h"
#include "tests/support/sample_device.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(PortValue, NumericValueLow16BitsNeverFails)
{
    struct Case {
        const char* text;
        std::uint16_t port;
    };
    // The parser reads a leading number and keeps its low 16 bits: 65537 is 0x10001 and gives 1,
    // and -1 is all ones and gives 65535. Text with no leading number gives 0, which a caller
    // cannot tell from a typed 0.
    const Case cases[] = {{"80", 80}, {"", 0}, {"http", 0}, {"65535", 65535}, {"65536", 0}, {"65537", 1},
                          {"8080.9", 8080}, {" 443", 443}, {"-1", 65535}};
    for (const auto& c : cases)
        EXPECT_EQ(parsePort(c.text), c.port) << '"' << c.text << '"';
}

TEST(PortValue, WholePortOnlyDigitsWithBlanksAround)
{
    struct Case {
        const char* text;
        std::optional<std::uint16_t> port;
    };
    // A bad text gives no value here, so an empty box and a typed 0 stay apart. Blanks may
    // surround the digits but not split them, and leading zeros are allowed, so 0080 is 80. The
    // last case does not fit in 64 bits and must be refused, not wrapped to some port.
    const Case cases[] = {{"80", 80},          {" 443\t", 443},  {"0", 0},          {"65535", 65535},
                          {"0080", 80},        {"65536", {}},    {"70000", {}},     {"", {}},
                          {"  ", {}},          {"http", {}},     {"80a", {}},       {"80.0", {}},
                          {"-1", {}},          {"+80", {}},      {"8 0", {}},       {"99999999999999999999", {}}};
    for (const auto& c : cases)
        EXPECT_EQ(parseWholePort(c.text), c.port) << '"' << c.text << '"';
}

TEST(SettingsCheck, FirstMissingValueInTheWindowsOrderDecides)
{
    struct Case {
        const char* name;
        const char* device;
        void (*change)(Settings&);
        Refusal refusal;  // empty field: the settings pass
    };
    const Case cases[] = {
        {"all given", sample::kAddress, [](Settings&) {}, {}},
        {"no device before all else", "198.18", [](Settings& s) { s = {}; },
         {"pmuBoxAddr", "device", "198.18", "请选择设备地址"}},
        {"no card", sample::kAddress, [](Settings& s) { s.card.reset(); }, {sample::kAddress, "card", "", "卡号错误"}},
        {"card 0 before the port", sample::kAddress,
         [](Settings& s) {
             s.card = 0;
             s.serverPort.reset();
         },
         {sample::kAddress, "card", "00000000", "卡号错误"}},
        {"no port before the addresses", sample::kAddress,
         [](Settings& s) {
             s.serverPort.reset();
             s.ip.reset();
         },
         {sample::kAddress, "serverPort", "", "端口错误"}},
        {"the gateway before the mask", sample::kAddress,
         [](Settings& s) {
             s.mask.reset();
             s.gateway.reset();
         },
         {sample::kAddress, "gateway", "", "ip地址错误"}},
        {"no DNS", sample::kAddress, [](Settings& s) { s.dns.reset(); }, {sample::kAddress, "dns", "", "ip地址错误"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings = sample::parameters();
        c.change(settings);
        const auto checked = checkSettings(c.device, settings);
        if (c.refusal.field.empty()) {
            EXPECT_EQ(checked, (std::variant<Settings, Refusal>(settings)));
            continue;
        }
        EXPECT_EQ(checked, (std::variant<Settings, Refusal>(c.refusal)));
    }
}

TEST(SettingsCheck, GivesTheDeviceIdWithoutItsBlanks)
{
    Settings settings = sample::parameters();
    settings.deviceId = "\u3000 KV1010100\t";
    const auto checked = checkSettings(sample::kAddress, settings);
    ASSERT_TRUE(std::holds_alternative<Settings>(checked));
    EXPECT_EQ(std::get<Settings>(checked).deviceId, "KV1010100");
}

WriteForm filledForm()
{
    WriteForm form;
    form.device = sample::kAddress;
    form.text(Field::ServerAddr) = "collector.korvane-field";
    form.text(Field::ServerPort) = "8010";
    form.text(Field::Card) = "A1B2000A";
    form.text(Field::Ip) = "198.18.1.10";
    form.text(Field::Gateway) = "198.18.1.1";
    form.text(Field::Mask) = "255.255.255.0";
    form.text(Field::Dns) = "198.18.1.2";
    form.text(Field::DeviceId) = " KV1010100 ";
    return form;
}

TEST(WriteCheck, FilledFormGivesThePlan)
{
    const auto result = checkWrite(filledForm());
    // get_if gives null for a Refusal, and the assert then leaves the test before the pointer is
    // used.
    const auto* plan = std::get_if<WritePlan>(&result);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->device, "198.18.1.10");
    // The sample device's own settings, its device ID without the blanks.
    EXPECT_EQ(plan->parameters, sample::parameters());
}

TEST(WriteCheck, FirstFailingCheckDecides)
{
    struct Case {
        const char* name;
        void (*spoil)(WriteForm&);
        Refusal refusal;
    };
    const Case cases[] = {
        {"no device", [](WriteForm& f) { f.device.clear(); }, {"pmuBoxAddr", "device", "", "请选择设备地址"}},
        {"six characters are no device", [](WriteForm& f) { f.device = "1.2.3."; }, {"pmuBoxAddr", "device", "1.2.3.", "请选择设备地址"}},
        {"no device beats a bad card", [](WriteForm& f) { f.device.clear(); f.text(Field::Card).clear(); }, {"pmuBoxAddr", "device", "", "请选择设备地址"}},
        {"empty card", [](WriteForm& f) { f.text(Field::Card).clear(); }, {"txtManageCard", "card", "", "卡号错误"}},
        {"card beats addresses", [](WriteForm& f) { f.text(Field::Card) = "0"; f.text(Field::Ip).clear(); }, {"txtManageCard", "card", "0", "卡号错误"}},
        {"decimal box, hex text", [](WriteForm& f) { f.tenDigit = true; }, {"txtManageCard", "card10", "A1B2000A", "卡号错误"}},
        {"port 70000", [](WriteForm& f) { f.text(Field::ServerPort) = "70000"; }, {"txtServerPort", "serverPort", "70000", "端口错误"}},
        {"port empty", [](WriteForm& f) { f.text(Field::ServerPort).clear(); }, {"txtServerPort", "serverPort", "", "端口错误"}},
        {"card beats port", [](WriteForm& f) { f.text(Field::Card).clear(); f.text(Field::ServerPort).clear(); }, {"txtManageCard", "card", "", "卡号错误"}},
        {"port beats addresses", [](WriteForm& f) { f.text(Field::ServerPort) = "x"; f.text(Field::Ip).clear(); }, {"txtServerPort", "serverPort", "x", "端口错误"}},
        {"ip three parts", [](WriteForm& f) { f.text(Field::Ip) = "192.168.36"; }, {"txtIPaddr", "ip", "192.168.36", "ip地址错误"}},
        {"gateway empty", [](WriteForm& f) { f.text(Field::Gateway).clear(); }, {"txtGateway", "gateway", "", "ip地址错误"}},
        {"mask 256", [](WriteForm& f) { f.text(Field::Mask) = "255.255.256.0"; }, {"txtMask", "mask", "255.255.256.0", "ip地址错误"}},
        {"only dns wrong", [](WriteForm& f) { f.text(Field::Dns) = "192.168.36."; }, {"txtDNS", "dns", "192.168.36.", "ip地址错误"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteForm form = filledForm();
        c.spoil(form);
        const auto result = checkWrite(form);
        ASSERT_TRUE(std::holds_alternative<Refusal>(result));
        EXPECT_EQ(std::get<Refusal>(result), c.refusal);
    }
}

TEST(WriteCheck, TextsAreNotValidated)
{
    WriteForm form = filledForm();
    form.text(Field::ServerPort) = " 65535 ";
    form.text(Field::ServerAddr).clear();
    form.text(Field::DeviceId).clear();
    const auto result = checkWrite(form);
    ASSERT_TRUE(std::holds_alternative<WritePlan>(result));
    EXPECT_EQ(std::get<WritePlan>(result).parameters.serverPort, 65535);
}

TEST(WriteCheck, DeviceIdLosesUnicodeWhiteSpaceAtBothEnds)
{
    struct Case {
        const char* name;
        std::string typed;
        std::string sent;
    };
    const Case cases[] = {
        {"blanks and tabs", " \tAB12 \r\n", "AB12"},
        {"ideographic spaces", "\u3000AB12\u3000\u3000", "AB12"},
        {"no-break and thin spaces", "\u00A0\u2009AB12\u202F", "AB12"},
        {"inner spaces stay", "\u3000AB 12\u3000", "AB 12"},
        {"Chinese text stays whole", "\u3000设备一\u3000", "设备一"},
        {"only white space", "\u3000 \u2003", ""},
        {"a character ending in byte 80 is no space", "\u4E00", "\u4E00"},  // E4 B8 80
        {"a stray continuation byte stays", "AB\x80", "AB\x80"},
        {"zero-width space is not white space", "\u200BAB12", "\u200BAB12"},
    };
    for (const Case& c : cases) {
        WriteForm form = filledForm();
        form.text(Field::DeviceId) = c.typed;
        const auto result = checkWrite(form);
        ASSERT_TRUE(std::holds_alternative<WritePlan>(result)) << c.name;
        EXPECT_EQ(std::get<WritePlan>(result).parameters.deviceId, c.sent) << c.name;
    }
}

TEST(ConflictMessage, NamesTheSharedAddresses)
{
    const std::vector<std::string> one{"198.18.1.10"};
    const std::vector<std::string> two{"198.18.1.10", "198.18.2.10"};
    // Several addresses are joined by 、 with none after the last, and the second line is the same
    // for one address or two.
    EXPECT_EQ(conflictReadMessage(one), "地址冲突：198.18.1.10\n同一地址有多台设备应答，请逐台接入后再修改。");
    EXPECT_EQ(conflictReadMessage(two), "地址冲突：198.18.1.10、198.18.2.10\n同一地址有多台设备应答，请逐台接入后再修改。");
    EXPECT_EQ(conflictWriteMessage("198.18.1.10"), "地址冲突：198.18.1.10\n不能下发参数");
}

} // namespace
} // namespace korvane
