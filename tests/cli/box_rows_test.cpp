/*
 * Checks how the units heard on the network are dealt out to the rows of a plan. rowsFor turns a
 * list of texts into plan rows, and each case compares the complete result of assignBoxRows, so
 * units and rows left over are checked along with the pairs.
 */
#include "cli/box_rows.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// The addresses ascend in their last byte, so kA, kB, kC is the MAC order the cases rely on.
constexpr const char* kA = "02:4B:00:00:00:0A";
constexpr const char* kB = "02:4B:00:00:00:0B";
constexpr const char* kC = "02:4B:00:00:00:0C";

// Rows of a plan: "" for a row in order, a MAC for a row of a mac column.
std::vector<PlanRow> rowsFor(const std::vector<std::string>& devices)
{
    // The number stored in a row starts at 2, while the expected results name rows by position
    // from 0.
    std::vector<PlanRow> rows;
    for (std::size_t i = 0; i < devices.size(); ++i)
        rows.push_back({static_cast<int>(i) + 2, devices[i], {}});
    return rows;
}

TEST(BoxRows, EveryUnitItsRowAndTheRestNamed)
{
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<std::string> heard;
        BoxRows expected;
    };
    // The expected value lists the pairs of MAC and row position, then the units without a row,
    // then the rows without a unit. With three rows and only kB heard, kB takes row 0 and rows 1
    // and 2 are left. With a mac column, a unit that is not named never fills a free row, as the
    // "both at once" case shows.
    const Case cases[] = {
        {"rows in MAC order, whatever order heard", {"", "", ""}, {kC, kA, kB},
         {{{kA, 0}, {kB, 1}, {kC, 2}}, {}, {}}},
        {"a MAC heard twice counts once, in any spelling", {"", ""}, {kB, "02-4b-00-00-00-0a", kA},
         {{{kA, 0}, {kB, 1}}, {}, {}}},
        {"more units than rows: the last in MAC order get none", {"", ""}, {kC, kB, kA},
         {{{kA, 0}, {kB, 1}}, {kC}, {}}},
        {"more rows than units", {"", "", ""}, {kB},
         {{{kB, 0}}, {}, {1, 2}}},
        {"no unit heard", {"", ""}, {},
         {{}, {}, {0, 1}}},
        {"a mac column: each row to its unit", {kC, kA}, {kA, kC},
         {{{kA, 1}, {kC, 0}}, {}, {}}},
        {"a mac column: a unit no row names gets none", {kA}, {kB, kA},
         {{{kA, 0}}, {kB}, {}}},
        {"a mac column: a MAC not heard leaves its row", {kA, kB}, {kA},
         {{{kA, 0}}, {}, {1}}},
        {"a mac column: both at once", {kA, kC}, {kA, kB},
         {{{kA, 0}}, {kB}, {1}}},
        {"what is not a MAC is no unit", {"", ""}, {"silence", kA},
         {{{kA, 0}}, {}, {1}}},
    };
    for (const Case& c : cases) {
        const auto rows = rowsFor(c.rows);
        EXPECT_EQ(assignBoxRows(rows, c.heard), c.expected) << c.name;
    }
}

} // namespace
} // namespace korvane
