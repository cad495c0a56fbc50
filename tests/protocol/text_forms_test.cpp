/*
 * Checks the conversions between text and bytes: IPv4 addresses, hex, and viewing a string's
 * characters as bytes. The tables of accepted and refused input fix how strict the parsers are,
 * and results are compared both as values and as text. The hex() helper, with which expected bytes
 * are written, is itself tested for refusing bad input.
 */
#include "tests/support/hex.h"

#include "protocol/byte_bridge.h"
#include "protocol/hex.h"
#include "protocol/ipv4.h"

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

} // namespace
} // namespace korvane
