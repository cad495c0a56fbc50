#include "tests/support/hex.h"

#include "protocol/byte_bridge.h"
#include "protocol/hex.h"
#include "protocol/ipv4.h"
#include "protocol/device_list.h"
#include "protocol/utf8_text.h"
#include "protocol/write_sequence.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(Ipv4, ParseTakesExactlyFourPartsOfOneToThreeDigits)
{
    struct Case {
        const char* text;
        std::optional<Ipv4Bytes> bytes;
    };
    // White space is allowed around the address but not within it. Leading zeros are decimal, so
    // 010 is 10 and not octal 8, but a part may have three digits at most, which refuses 0105.
    // Signs, prefixes and suffixes are refused.
    const Case cases[] = {
        {"192.168.36.105", Ipv4Bytes{192, 168, 36, 105}},
        {"0.0.0.0", Ipv4Bytes{0, 0, 0, 0}},
        {"255.255.255.255", Ipv4Bytes{255, 255, 255, 255}},
        {" 10.0.0.1\t", Ipv4Bytes{10, 0, 0, 1}},
        {"010.001.000.009", Ipv4Bytes{10, 1, 0, 9}},
        {"", std::nullopt},
        {"   ", std::nullopt},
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
        {"+1.0.0.0", std::nullopt},
        {"1.2.3.4 5", std::nullopt},
        {"1.2.3.4/24", std::nullopt},
        {"0x1.2.3.4", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = Ipv4::parse(c.text);
        // Reduced to optional bytes so that a refusal and a value go through the same comparison.
        EXPECT_EQ(parsed ? std::optional(parsed->bytes) : std::nullopt, c.bytes) << '"' << c.text << '"';
    }
}

TEST(Ipv4, TextNumberAndBytesAgree)
{
    struct Case {
        const char* text;
        std::uint32_t number;
        Ipv4Bytes bytes;
    };
    const Case cases[] = {
        {"0.0.0.0", 0, {0, 0, 0, 0}},
        {"192.168.36.105", 0xC0A82469u, {192, 168, 36, 105}},
        {"255.255.255.255", 0xFFFFFFFFu, {255, 255, 255, 255}},
        {"198.18.1.10", 0xC612010Au, {198, 18, 1, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Ipv4 address{c.bytes};
        EXPECT_EQ(address.toString(), c.text);
        EXPECT_EQ(address.toNumber(), c.number);
        EXPECT_EQ(Ipv4::fromNumber(c.number), address);
        EXPECT_EQ(Ipv4::fromBytes(c.bytes), address);
        EXPECT_EQ(Ipv4::parse(c.text), address);
    }
    // Leading zeros do not survive a round trip: the text comes out in its shortest form.
    EXPECT_EQ(Ipv4::parse("010.001.000.009")->toString(), "10.1.0.9");
}

TEST(Hex, EncodeUpperCaseWithSeparator)
{
    EXPECT_EQ(hexEncode(hex("00 1a 2B ff")), "001A2BFF");
    // The separator goes between bytes, with none after the last; no bytes at all give an empty
    // text.
    EXPECT_EQ(hexEncode(hex("00 1A 2B 3C 4D 5E"), ":"), "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(hexEncode({}, ":"), "");
    // The number is written highest byte first and always padded to eight digits.
    EXPECT_EQ(hexEncode32(0x00BC614Eu), "00BC614E");
    EXPECT_EQ(hexEncode32(0xFFFFFFFFu), "FFFFFFFF");
    EXPECT_EQ(hexEncode32(0), "00000000");
}

TEST(Hex, DecodeIsStrictButForWhiteSpace)
{
    struct Case {
        const char* name;
        const char* text;
        std::optional<std::vector<std::uint8_t>> bytes;
    };
    // White space is dropped before digits are paired, so "0 1" is the single byte 01, while "01
    // 0" leaves a digit over and fails. Empty text succeeds with no bytes, which differs from a
    // refusal.
    const Case cases[] = {
        {"pairs with blanks", "01 0A f0 02", std::vector<std::uint8_t>{0x01, 0x0A, 0xF0, 0x02}},
        {"run together, line breaks", "010A\r\nF002\t", std::vector<std::uint8_t>{0x01, 0x0A, 0xF0, 0x02}},
        {"a blank inside a pair", "0 1", std::vector<std::uint8_t>{0x01}},
        {"empty", "", std::vector<std::uint8_t>{}},
        {"odd number of digits", "01 0", std::nullopt},
        {"letter past F", "0G", std::nullopt},
        {"separator", "01:02", std::nullopt},
        {"prefix", "0x01", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hexDecode(c.text), c.bytes) << c.name;
    // This tests that a value is present, not that it is non-zero, so '0' passes too.
    for (const char c : std::string_view("0123456789abcdefABCDEF"))
        EXPECT_TRUE(hexDigitValue(c)) << c;
    EXPECT_EQ(hexDigitValue('f'), 15);
    EXPECT_FALSE(hexDigitValue('g'));
}

TEST(Hex, TheTestHelperRefusesWhatIsNotHex)
{
    // Throwing makes a mistyped literal fail its test instead of quietly comparing other bytes.
    EXPECT_THROW(hex("01 0"), std::invalid_argument);
    EXPECT_THROW(hex("FE 0A ZZ"), std::invalid_argument);
}

TEST(ByteBridge, SameStorageBothWays)
{
    // The literal is split because a hex escape takes all hex digits that follow, and "a" is one.
    const std::string_view text = "\xE6\x9C\x8D" "a";
    const auto bytes = asBytes(text);
    EXPECT_EQ(toVector(bytes), hex("E6 9C 8D 61"));
    // Equal addresses show that nothing was copied, so the bytes are valid just as long as the
    // text is. The casts make it a comparison of addresses between two pointer types.
    EXPECT_EQ(static_cast<const void*>(bytes.data()), static_cast<const void*>(text.data()));
    EXPECT_EQ(asChars(bytes), text);
}

// GBK "大厅01": what a device of another encoding holds.
constexpr std::string_view kGbk = "\xB4\xF3\xCC\xFC" "01";
constexpr std::string_view kGbkShown = "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "01";

TEST(DeviceText, Utf8AndBytePrefixes)
{
    struct Case {
        const char* name;
        std::string_view bytes;
        bool utf8;
        std::size_t max;
        std::string_view prefix;
    };
    const Case cases[] = {
        {"ascii", "ABC", true, 2, "AB"},
        {"empty", "", true, 4, ""},
        {"a character is not cut", "A\xE6\x9C\x8D", true, 3, "A"},
        {"GBK whole", kGbk, false, 12, kGbk},
        {"GBK cut at 3", kGbk, false, 3, "\xB4\xF3\xCC"},
        {"a lone continuation byte", "\x80" "A", false, 2, "\x80" "A"},
        {"overlong slash", "\xC0\xAF", false, 1, "\xC0"},
        {"surrogate", "\xED\xA0\x80", false, 3, "\xED\xA0\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isUtf8(c.bytes), c.utf8) << c.name;
        EXPECT_EQ(bytePrefix(c.bytes, c.max), c.prefix) << c.name;
        if (c.utf8) {
            EXPECT_EQ(bytePrefix(c.bytes, c.max), utf8Prefix(c.bytes, c.max)) << c.name;
        }
    }
}

TEST(DeviceText, StoredTextKeepsTheDevicesBytesWhereTheTextIsAsShown)
{
    struct Case {
        const char* name;
        std::string_view text;
        std::string_view held;
        std::string_view stored;
    };
    const Case cases[] = {
        {"GBK left as shown", kGbkShown, kGbk, kGbk},
        {"GBK typed over", "NEW", kGbk, "NEW"},
        {"GBK shown, one mark deleted", std::string_view(kGbkShown).substr(3), kGbk, std::string_view(kGbkShown).substr(3)},
        {"UTF-8 held: the text as it is", "AB", "AB", "AB"},
        {"nothing held", "AB", "", "AB"},
        {"UTF-8 held, replacement typed", kGbkShown, "\xEF\xBF\xBD", kGbkShown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(storedText(c.text, c.held), c.stored) << c.name;
}

TEST(DeviceText, ControlCharactersAreEscapedForTheTerminal)
{
    struct Case {
        const char* name;
        std::string_view text;
        std::string_view shown;
    };
    const Case cases[] = {
        {"plain", "AB-01 大厅", "AB-01 大厅"},
        {"clear screen", "\x1B[2JID", "\\x1B[2JID"},
        {"line breaks and tab", "a\r\nb\tc", "a\\r\\nb\\tc"},
        {"NUL and DEL", std::string_view("a\0b\x7F", 4), "a\\x00b\\x7F"},
        {"C1 control (CSI)", "\xC2\x9B" "2J", "\\x9B2J"},
        {"direction override", "a\xE2\x80\xAE" "b", "a\\u202Eb"},
        {"isolate", "\xE2\x81\xA6x", "\\u2066x"},
        {"replacement marks stay", kGbkShown, kGbkShown},
        {"bytes not UTF-8 are left", "\xB4\x1B", "\xB4\\x1B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(escapeControls(c.text), c.shown) << c.name;
}

TEST(DeviceText, RecordKeepsTheBytesOfATextThatIsNotUtf8)
{
    const auto reply = [](std::uint16_t offset, std::string_view text) {
        BlockData data{};
        std::copy(text.begin(), text.end(), data.begin());
        return toVector(encodeBlockReply(offset, data));
    };
    DeviceList list;
    list.receive("198.18.1.10", reply(48, kGbk));
    list.receive("198.18.1.10", reply(64, "srv-\xB7\xFE"));
    list.receive("198.18.1.10", reply(80, ""));
    const DeviceRecord& record = *list.at(0).record;
    EXPECT_EQ(shownText(record.settings.deviceId), kGbkShown);
    EXPECT_EQ(heldBytes(record.settings.deviceId), kGbk);
    EXPECT_EQ(record.settings.deviceId, kGbk);
    EXPECT_EQ(shownText(record.settings.serverAddr), "srv-\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(record.settings.serverAddr, "srv-\xB7\xFE");
    // A UTF-8 ID read later keeps no bytes beside it.
    list.receive("198.18.1.10", reply(48, "AB"));
    EXPECT_EQ(heldBytes(list.at(0).record->settings.deviceId), std::nullopt);
    EXPECT_EQ(list.at(0).record->settings.deviceId, "AB");
}

TEST(DeviceText, WriteSequenceStoresTheBytesItIsGiven)
{
    Settings p;
    p.deviceId = std::string(kGbk);
    p.serverAddr = "srv-\xB7\xFE";
    const auto datagrams = encodeWriteSequence(p);
    EXPECT_EQ(datagrams[4], hex("01 0D 30 00 B4 F3 CC FC 30 31 00 00 00 00 00 00 00 00 00 00"));
    EXPECT_EQ(datagrams[2], hex("01 0D 40 00 73 72 76 2D B7 FE 00 00 00 00 00 00 00 00 00 00"));
}

TEST(DeviceText, RepliesAtOffsetsNobodyAsksForAddNoCards)
{
    const auto reply = [](std::uint16_t offset) {
        BlockData data{};
        data.fill(0x11);
        return toVector(encodeBlockReply(offset, data));
    };
    DeviceList list;
    list.receive("198.18.1.10", reply(0));
    for (const std::uint16_t offset : {32, 96, 240, 257, 760, 768, 4096, 65535})
        list.receive("198.18.1.10", reply(offset));
    EXPECT_FALSE(list.at(0).record->cardList) << "offsets outside the card list";
    // The same card block over and over stops at the 128 cards a device holds.
    for (int i = 0; i < 1000; ++i)
        list.receive("198.18.1.10", reply(256));
    ASSERT_TRUE(list.at(0).record->cardList);
    EXPECT_EQ(list.at(0).record->cardList->size(), kCardListEntries);
}

} // namespace
} // namespace korvane
