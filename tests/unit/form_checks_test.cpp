/*
 * Pins down how the text typed into the form becomes either a write plan or an error. The table
 * tests run one parser over many texts and print the text that fails. The write check tests start
 * from one valid form, change a few fields and look at which alternative of the result variant
 * comes back. Each builds its own form, so no test depends on another.
 */
#include "hex.h"

#include "form/dotted_address.h"
#include "form/port_value.h"
#include "form/write_check.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Blanks around the whole text are dropped, blanks inside it are not. Leading zeros stay decimal,
// so 010 is 10 and not octal 8, but a fourth digit is refused even where the value would fit, as
// in 0105.
TEST(DottedAddress, ExactlyFourPartsOfOneToThreeDigits)
{
    struct Case {
        const char* text;
        // Empty when the text must be refused.
        std::optional<Ipv4Bytes> bytes;
    };
    const Case cases[] = {
        {"192.168.36.105", Ipv4Bytes{192, 168, 36, 105}},
        {"0.0.0.0", Ipv4Bytes{0, 0, 0, 0}},
        {"255.255.255.255", Ipv4Bytes{255, 255, 255, 255}},
        {" 10.0.0.1\t", Ipv4Bytes{10, 0, 0, 1}},
        {"010.001.000.009", Ipv4Bytes{10, 1, 0, 9}},
        {"", std::nullopt},
        {"192.168.36", std::nullopt},
        {"192.168.36.", std::nullopt},
        {"192.168.36.105.7", std::nullopt},
        {"192.168..105", std::nullopt},
        {".168.36.105", std::nullopt},
        {"192.168.36.256", std::nullopt},
        {"192.168.36.1a", std::nullopt},
        {"192.168.36.0105", std::nullopt},
        {"192.168. 36.105", std::nullopt},
        {"-1.0.0.0", std::nullopt},
        {"1.2.3.4 5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDottedAddress(c.text), c.bytes) << '"' << c.text << '"';
}

// Text without a number gives 0, and numbers outside the range wrap: 65537 - 65536 = 1, and -1
// becomes 65535. The fraction of 8080.9 is cut off.
TEST(PortValue, NumericValueLow16BitsNeverFails)
{
    struct Case {
        const char* text;
        std::uint16_t port;
    };
    const Case cases[] = {{"80", 80}, {"", 0}, {"http", 0}, {"65535", 65535}, {"65536", 0}, {"65537", 1},
                          {"8080.9", 8080}, {" 443", 443}, {"-1", 65535}};
    for (const auto& c : cases)
        EXPECT_EQ(parsePort(c.text), c.port) << '"' << c.text << '"';
}

// The valid form that the tests below start from. Its card number is hexadecimal, 00BC614E being
// 12345678, and the device ID has blanks around it so that the plan can show them gone.
WriteForm filledForm()
{
    WriteForm form;
    form.device = "192.168.36.105";
    form.serverAddr = "192.168.35.58";
    form.serverPort = "80";
    form.manageCard = "00BC614E";
    form.ipAddr = "192.168.36.105";
    form.gateway = "192.168.36.1";
    form.mask = "255.255.255.0";
    form.dns = "192.168.36.1";
    form.deviceId = " AB12 ";
    return form;
}

TEST(WriteCheck, FilledFormGivesThePlan)
{
    const auto result = checkWrite(filledForm());
    // A null pointer here means that the result holds an error; the assertion then ends the test
    // before the plan is read.
    const auto* plan = std::get_if<WritePlan>(&result);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->device, "192.168.36.105");
    const auto& p = plan->parameters;
    EXPECT_EQ(p.port, 80);
    EXPECT_FALSE(p.dhcp);
    EXPECT_EQ(p.card, 12345678u);
    EXPECT_EQ(p.ip, (Ipv4Bytes{192, 168, 36, 105}));
    EXPECT_EQ(p.gateway, (Ipv4Bytes{192, 168, 36, 1}));
    EXPECT_EQ(p.mask, (Ipv4Bytes{255, 255, 255, 0}));
    EXPECT_EQ(p.dns, (Ipv4Bytes{192, 168, 36, 1}));
    EXPECT_EQ(p.deviceId, "AB12");
}

// The checks have a fixed order: device, then card, then the addresses. Two cases spoil two fields
// at once to show which error wins, so reordering the checks breaks them even if each check still
// works.
TEST(WriteCheck, FirstFailingCheckDecides)
{
    struct Case {
        const char* name;
        void (*spoil)(WriteForm&);
        WriteError error;
    };
    const Case cases[] = {
        {"no device", [](WriteForm& f) { f.device.clear(); }, WriteError::NoDevice},
        {"six characters are no device", [](WriteForm& f) { f.device = "1.2.3."; }, WriteError::NoDevice},
        {"no device beats a bad card", [](WriteForm& f) { f.device.clear(); f.manageCard.clear(); }, WriteError::NoDevice},
        {"empty card", [](WriteForm& f) { f.manageCard.clear(); }, WriteError::CardNumber},
        {"card beats addresses", [](WriteForm& f) { f.manageCard = "0"; f.ipAddr.clear(); }, WriteError::CardNumber},
        {"decimal box, hex text", [](WriteForm& f) { f.tenDigit = true; }, WriteError::CardNumber},
        {"ip three parts", [](WriteForm& f) { f.ipAddr = "192.168.36"; }, WriteError::IpAddress},
        {"gateway empty", [](WriteForm& f) { f.gateway.clear(); }, WriteError::IpAddress},
        {"mask 256", [](WriteForm& f) { f.mask = "255.255.256.0"; }, WriteError::IpAddress},
        {"only dns wrong", [](WriteForm& f) { f.dns = "192.168.36."; }, WriteError::IpAddress},
    };
    for (const auto& c : cases) {
        // A fresh form for each case, so that one case's damage does not reach the next.
        WriteForm form = filledForm();
        c.spoil(form);
        const auto result = checkWrite(form);
        // Must hold before std::get below, which throws when the variant holds the plan instead.
        ASSERT_TRUE(std::holds_alternative<WriteError>(result)) << c.name;
        EXPECT_EQ(std::get<WriteError>(result), c.error) << c.name;
    }
}

// Port 65536 wraps to 0 and still gives a plan, and so do an empty server address and an empty
// device ID.
TEST(WriteCheck, PortAndTextsAreNotValidated)
{
    WriteForm form = filledForm();
    form.serverPort = "65536";
    form.serverAddr.clear();
    form.deviceId.clear();
    const auto result = checkWrite(form);
    ASSERT_TRUE(std::holds_alternative<WritePlan>(result));
    EXPECT_EQ(std::get<WritePlan>(result).parameters.port, 0);
}

// Trimming has to work on whole characters, not on bytes. In UTF-8 the ideographic space is E3 80
// 80, so a trim that dropped single bytes of 80 would also cut the end off U+4E00, which is E4 B8
// 80.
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
        form.deviceId = c.typed;
        const auto result = checkWrite(form);
        ASSERT_TRUE(std::holds_alternative<WritePlan>(result)) << c.name;
        EXPECT_EQ(std::get<WritePlan>(result).parameters.deviceId, c.sent) << c.name;
    }
}

TEST(WriteCheck, Messages)
{
    EXPECT_EQ(writeErrorMessage(WriteError::NoDevice), "请选择设备地址");
    EXPECT_EQ(writeErrorMessage(WriteError::CardNumber), "卡号错误");
    EXPECT_EQ(writeErrorMessage(WriteError::IpAddress), "ip地址错误");
}

} // namespace
} // namespace korvane
