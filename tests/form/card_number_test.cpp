/*
 * Checks the conversions between the 8-digit hex and 10-digit decimal text of a 32-bit card
 * number, and the lenient number reading that goes with them. Two policies sit side by side:
 * converting between the forms takes whatever number it can read and keeps the low 32 bits, while
 * parsing for a write refuses text that is not a whole number in range. The toggle and return-key
 * tests cover how the length of the text decides which form it counts as.
 */
#include "form/card_number.h"
#include "form/numeric_value.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Reading stops at the first character that cannot continue the number, and text with no number at
// its start gives 0, so the result does not tell "abc" from a real zero. Digits after &h are
// unsigned: eight Fs give 4294967295, not -1.
TEST(NumericValue, ReadsTheNumberAtTheStart)
{
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"", 0},          {"abc", 0},         {"80", 80},          {"7.9", 7.9},        {"-3", -3},
        {"+12x", 12},     {"  42", 42},       {"1.2.3", 1.2},      {"&hFF", 255},       {"&hff", 255},
        {"&HfFz1", 255},  {"&h", 0},          {"&hFFFFFFFF", 4294967295.0},            {"12abc", 12},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(NumericValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumericValue, TruncatesTowardZeroAndKeepsLowBits)
{
    EXPECT_EQ(truncateToLow16(65535.9), 65535);
    EXPECT_EQ(truncateToLow16(65536), 0);
    EXPECT_EQ(truncateToLow16(-1), 0xFFFF);
    // Cutting toward zero comes before taking the low bits: -0.5 becomes 0, where rounding down
    // would give -1 and so 255.
    EXPECT_EQ(truncateToLow8(-0.5), 0);
    EXPECT_EQ(truncateToLow8(7.9), 7);
    EXPECT_EQ(truncateToLow32(4294967296.0), 0u);
    EXPECT_EQ(truncateToLow32(4294967297.0), 1u);
    EXPECT_EQ(truncateToLow64(-1), 0xFFFFFFFFFFFFFFFFu);
    EXPECT_EQ(truncateToLow64(1e300), 0u);  // a multiple of 2^64
    // Infinity and NaN have no integer value, and C++ leaves a direct cast of them undefined, so
    // the result is pinned to 0 here.
    EXPECT_EQ(truncateToLow64(std::numeric_limits<double>::infinity()), 0u);
    EXPECT_EQ(truncateToLow64(std::numeric_limits<double>::quiet_NaN()), 0u);
}

TEST(CardForms, HexAndDecimalBothWays)
{
    struct Case {
        const char* name;
        const char* hexForm;
        const char* decimalForm;
    };
    const Case cases[] = {
        {"zero", "00000000", "0000000000"},
        {"one", "00000001", "0000000001"},
        {"typical", "00BC614E", "0012345678"},
        {"largest", "FFFFFFFF", "4294967295"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CardHexToDecimal(c.hexForm), c.decimalForm);
        EXPECT_EQ(CardDecimalToHex(c.decimalForm), c.hexForm);
    }
}

TEST(CardForms, DecimalToHexKeepsTheLow32Bits)
{
    EXPECT_EQ(CardDecimalToHex("4294967296"), "00000000");
    EXPECT_EQ(CardDecimalToHex("4294967297"), "00000001");
    // 9999999999 - 2 * 4294967296 = 1410065407, which is 540BE3FF in hex.
    EXPECT_EQ(CardDecimalToHex("9999999999"), "540BE3FF");
    EXPECT_EQ(CardDecimalToHex("-1"), "FFFFFFFF");
    EXPECT_EQ(CardDecimalToHex("abc"), "00000000");
    EXPECT_EQ(CardHexToDecimal("00bc614e"), "0012345678");
    EXPECT_EQ(CardHexToDecimal("ZZZZZZZZ"), "0000000000");
    EXPECT_EQ(CardHexToDecimal("0"), "0000000000");
}

TEST(CardForms, ParseForWrite)
{
    // tenDigit picks the base, and apart from blanks around it the text has to consist of digits
    // of that base. Zero is refused as well. If decimals were cut to 32 bits, 4294967297 would be
    // written as card 1, which is what CardDecimalToHex makes of it above.
    struct Case {
        const char* name;
        const char* text;
        bool tenDigit;
        std::optional<std::uint32_t> value;
    };
    const Case cases[] = {
        {"hex form", "00BC614E", false, 12345678},
        {"hex lower case", "00bc614e", false, 12345678},
        {"decimal form", "0012345678", true, 12345678},
        {"largest decimal", "4294967295", true, 4294967295u},
        {"largest hex", "FFFFFFFF", false, 4294967295u},
        {"blanks around", "  00000001 ", false, 1},
        {"empty", "", false, std::nullopt},
        {"zero", "0", true, std::nullopt},
        {"nine hex digits, low 32 bits zero", "100000000", false, std::nullopt},
        {"2^32 decimal is refused, not cut", "4294967296", true, std::nullopt},
        {"2^32 + 1 decimal is refused, not cut", "4294967297", true, std::nullopt},
        {"hex letters with the decimal box", "00BC614E", true, std::nullopt},
        {"letter that is no digit", "0000000G", false, std::nullopt},
        {"sign", "-1", true, std::nullopt},
        {"blank inside", "0012 345678", true, std::nullopt},
        {"fraction", "12.5", true, std::nullopt},
        {"the prefix is not part of the form", "&h1", false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseCardForWrite(c.text, c.tenDigit), c.value) << c.name;
}

TEST(CardForms, ToggleConvertsOnlyTheOtherFormsLength)
{
    // nowChecked is the box after the click, so the text is still in the form of the state before:
    // checking converts 8 characters, unchecking converts 10. Only the length is tested, so
    // "xyzxyzxy" is converted and reads as 0. nullopt means no conversion took place.
    struct Case {
        const char* name;
        const char* text;
        bool nowChecked;
        std::optional<std::string> result;
    };
    const Case cases[] = {
        {"8 hex digits, checking", "00BC614E", true, "0012345678"},
        {"all F, checking", "FFFFFFFF", true, "4294967295"},
        {"10 digits, unchecking", "0012345678", false, "00BC614E"},
        {"2^32, unchecking", "4294967296", false, "00000000"},
        {"10 digits, checking", "0012345678", true, std::nullopt},
        {"8 digits, unchecking", "00BC614E", false, std::nullopt},
        {"9 characters", "123456789", true, std::nullopt},
        {"7 characters", "1234567", false, std::nullopt},
        {"8 letters, converted by the numeric rule", "xyzxyzxy", true, "0000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cardTextAfterToggle(c.text, c.nowChecked), c.result) << c.name;

    // A decimal value past 32 bits does not survive a round trip.
    const auto hexForm = cardTextAfterToggle("9999999999", false);
    // Has to stop the test on failure, since dereferencing an empty optional below is undefined.
    ASSERT_TRUE(hexForm);
    EXPECT_EQ(cardTextAfterToggle(*hexForm, true), "1410065407");
}

TEST(CardForms, ReturnKey)
{
    // The key counts before the length: 7 characters give ClearText on a return but None on "a".
    // On a return, 8 characters ask for the unchecked box and 10 for the checked one.
    struct Case {
        const char* name;
        const char* text;
        const char* key;
        CardReturnAction action;
    };
    const Case cases[] = {
        {"8 characters", "00BC614E", "\r", CardReturnAction::UncheckBox},
        {"10 characters", "0012345678", "\r", CardReturnAction::CheckBox},
        {"line feed counts", "0012345678", "\n", CardReturnAction::CheckBox},
        {"7 characters", "1234567", "\r", CardReturnAction::ClearText},
        {"9 characters", "123456789", "\r", CardReturnAction::ClearText},
        {"empty", "", "\r", CardReturnAction::ClearText},
        {"other key", "1234567", "a", CardReturnAction::None},
        {"no key text", "1234567", "", CardReturnAction::None},
        {"characters, not bytes", "卡号一二三四五六", "\r", CardReturnAction::UncheckBox},
    };
    // The last row is 8 characters but 24 bytes in UTF-8, so counting bytes would give ClearText.
    for (const auto& c : cases)
        EXPECT_EQ(cardReturnAction(c.text, c.key), c.action) << c.name;
}

} // namespace
} // namespace korvane
