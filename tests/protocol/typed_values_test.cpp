#include "tests/support/hex.h"

#include "form/card_number.h"
#include "form/form_view.h"
#include "form/write_check.h"
#include "protocol/device_list.h"
#include "protocol/mac.h"
#include "protocol/utf8_text.h"

#include <gtest/gtest.h>

// Settings travel typed from the decoded reply to the encoded write; text is
// made only where a person reads or types it. These tables check the places
// where text and typed values meet.
namespace korvane {
namespace {

TEST(Mac, TextAndBytesAgree)
{
    struct Case {
        const char* text;
        std::optional<std::string> shown;  // nothing: refused
    };
    const Case cases[] = {
        {"00:1A:2B:3C:4D:5E", "00:1A:2B:3C:4D:5E"},
        {"00:1a:2b:3c:4d:5e", "00:1A:2B:3C:4D:5E"},
        {"00-1A-2B-3C-4D-5E", "00:1A:2B:3C:4D:5E"},
        {" FF:FF:FF:FF:FF:FF\t", "FF:FF:FF:FF:FF:FF"},
        {"\u300000:00:00:00:00:00\u3000", "00:00:00:00:00:00"},
        {"", std::nullopt},
        {"00:1A:2B:3C:4D", std::nullopt},
        {"00:1A:2B:3C:4D:5E:6F", std::nullopt},
        {"001A2B3C4D5E", std::nullopt},
        {"00:1A:2B:3C:4D:5G", std::nullopt},
        {"00.1A.2B.3C.4D.5E", std::nullopt},
        {"0:1A:2B:3C:4D:5E0", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = Mac::parse(c.text);
        EXPECT_EQ(parsed ? std::optional(parsed->toString()) : std::nullopt, c.shown) << '"' << c.text << '"';
    }
    EXPECT_EQ(Mac::fromBytes(std::span<const std::uint8_t, 6>(hex("02 4B 56 12 01 0A"))).toString(),
              "02:4B:56:12:01:0A");
}

TEST(TrimWhiteSpace, AsciiAndUnicodeBlanksAroundTheText)
{
    struct Case {
        const char* text;
        const char* trimmed;
    };
    const Case cases[] = {
        {" \t\r\nAB12\v\f ", "AB12"},
        {"\u3000AB12\u3000", "AB12"},
        {"\u00A0\u2009AB 12\u202F", "AB 12"},
        {"\u3000设备一\u3000", "设备一"},
        {"\u3000 \u2003", ""},
        {"", ""},
        {"\xFF AB \xFF", "\xFF AB \xFF"},  // bytes that are not UTF-8 are no white space
    };
    for (const auto& c : cases)
        EXPECT_EQ(trimWhiteSpace(c.text), c.trimmed) << '"' << c.text << '"';
}

// Decodes one settings block and one address block into a record.
DeviceRecord decoded(std::string_view settings, std::string_view addresses)
{
    const auto reply = [](std::uint16_t offset, std::string_view data) {
        const auto bytes = hex(data);
        return toVector(encodeBlockReply(offset, std::span<const std::uint8_t, kBlockSize>(bytes.data(), kBlockSize)));
    };
    DeviceList list;
    list.receive("198.18.1.10", reply(0, settings));
    list.receive("198.18.1.10", reply(16, addresses));
    return *list.at(0).record;
}

TEST(TypedRecord, TheFormShowsWhatTheBytesSay)
{
    struct Case {
        const char* name;
        const char* settings;   // block 0: MAC, port, DHCP, card
        const char* addresses;  // block 16
        const char* mac;
        const char* hexCard;
        const char* decimalCard;
        const char* ip;
    };
    const Case cases[] = {
        {"card 00000000", "00 1A 2B 3C 4D 5E 50 00 00 00 00 00 00 00 00 00", "C0 A8 24 69 C0 A8 24 01 FF FF FF 00 C0 A8 24 01",
         "00:1A:2B:3C:4D:5E", "00000000", "0000000000", "192.168.36.105"},
        {"card FFFFFFFF", "FF FF FF FF FF FF 50 00 00 00 00 00 FF FF FF FF", "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
         "FF:FF:FF:FF:FF:FF", "FFFFFFFF", "4294967295", "0.0.0.0"},
        {"card 0000000F", "02 4B 56 12 01 0A 50 00 00 00 00 00 0F 00 00 00", "0A 00 00 05 0A 00 00 01 FF 00 00 00 0A 00 00 02",
         "02:4B:56:12:01:0A", "0000000F", "0000000015", "10.0.0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DeviceRecord record = decoded(c.settings, c.addresses);
        const FormView hexForm = recordToForm(record);
        EXPECT_EQ(hexForm.mac, c.mac);
        EXPECT_EQ(hexForm.text(Field::Card), c.hexCard);
        EXPECT_EQ(hexForm.text(Field::Ip), c.ip);
        EXPECT_EQ(recordToForm(record).text(Field::Card10), c.decimalCard);
        // The card's two written forms stay the conversions the card field uses.
        EXPECT_EQ(CardHexToDecimal(c.hexCard), c.decimalCard);
        EXPECT_EQ(CardDecimalToHex(c.decimalCard), c.hexCard);
    }
    // Without the settings block: the card field is empty, the ten-digit form 0.
    const FormView none = recordToForm(DeviceRecord{});
    EXPECT_EQ(none.text(Field::Card10), "0000000000");
    EXPECT_EQ(recordToForm(DeviceRecord{}).text(Field::Card), "");
    EXPECT_EQ(none.mac, "NULL");
    EXPECT_EQ(none.text(Field::Ip), "");
}

TEST(TypedRecord, CardDecimalTextMatchesTheHexConversion)
{
    for (const std::uint32_t card : {0u, 1u, 9u, 10u, 0x7FFFFFFFu, 0x80000000u, 0xBC614Eu, 0xFFFFFFFEu, 0xFFFFFFFFu})
        EXPECT_EQ(cardDecimalText(card), CardHexToDecimal(formatHex8(card))) << card;
}

} // namespace
} // namespace korvane
