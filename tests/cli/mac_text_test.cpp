/*
 * Checks how MAC text is brought to one form and compared. normalizedMacText accepts six
 * hexadecimal bytes with colons or dashes, with blanks around them, and gives upper case with
 * colons, or nullopt for other text. sameMac compares whatever the spelling.
 */
#include "cli/mac_text.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(MacText, OneFormForEveryWayOfWritingIt)
{
    struct Case {
        const char* name;
        const char* text;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"colons, upper case", "02:4B:56:12:01:0A", "02:4B:56:12:01:0A"},
        {"colons, lower case", "02:4b:56:12:01:0a", "02:4B:56:12:01:0A"},
        {"dashes", "02-4B-56-12-01-0A", "02:4B:56:12:01:0A"},
        {"blanks around", "  02-4b-56-12-01-0a\t", "02:4B:56:12:01:0A"},
        {"five bytes", "02:4B:56:12:01", std::nullopt},
        {"seven bytes", "02:4B:56:12:01:0A:0B", std::nullopt},
        {"dots", "02.4B.56.12.01.0A", std::nullopt},
        {"no separators", "024B5612010A", std::nullopt},
        {"not hexadecimal", "02:4B:56:12:01:0G", std::nullopt},
        {"an address", "198.18.1.10", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalizedMacText(c.text), c.expected) << c.name;
}

TEST(MacText, SameMacWhateverTheWriting)
{
    struct Case {
        const char* name;
        const char* a;
        const char* b;
        bool same;
    };
    // "xx" and "xx" are equal as texts but must not match. A plain comparison of two nullopt
    // results would call them the same, so a device without a known MAC would match another one.
    const Case cases[] = {
        {"identical", "02:4B:56:12:01:0A", "02:4B:56:12:01:0A", true},
        {"case and separators", "02:4b:56:12:01:0a", "02-4B-56-12-01-0A", true},
        {"last byte differs", "02:4B:56:12:01:0A", "02:4B:56:12:01:0B", false},
        {"not a MAC names no device", "xx", "xx", false},
        {"empty is no device", "", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sameMac(c.a, c.b), c.same) << c.name;
}

} // namespace
} // namespace korvane
