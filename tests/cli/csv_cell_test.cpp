/*
 * Checks csvCell, which makes one CSV cell of a text: a comma, a quote, a line feed or a carriage
 * return puts the cell in quotes, and the other texts tried come back unchanged.
 */
#include "cli/csv_cell.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(CsvCell, QuotesOnlyWhatNeedsIt)
{
    struct Case {
        const char* name;
        const char* text;
        const char* cell;
    };
    // In the last case four characters become seven: the quote is doubled and a pair of quotes
    // encloses the result.
    const Case cases[] = {
        {"plain text stays", "KV1010100", "KV1010100"},
        {"empty stays empty", "", ""},
        {"blanks and semicolons need no quotes", " a; b ", " a; b "},
        {"Chinese text stays", "设备没有应答", "设备没有应答"},
        {"a comma", "a,b", "\"a,b\""},
        {"a quote is doubled", "say \"hi\"", "\"say \"\"hi\"\"\""},
        {"only a quote", "\"", "\"\"\"\""},
        {"a line feed", "a\nb", "\"a\nb\""},
        {"a carriage return", "a\rb", "\"a\rb\""},
        {"all of them", "\",\r\n", "\"\"\",\r\n\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(csvCell(QString::fromUtf8(c.text)).toStdString(), c.cell);
    }
}

} // namespace
} // namespace korvane
