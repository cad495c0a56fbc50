#pragma once

#include "cli/plan.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace korvane {

// Which unit of a box, all heard at the factory address at once, gets which
// row of a commission plan.
struct BoxRows {
    struct Unit {
        std::string mac;  // as normalizedMacText() gives it
        std::size_t row = 0;  // index into the plan's rows
        bool operator==(const Unit&) const = default;
    };
    std::vector<Unit> units;                // in MAC order
    std::vector<std::string> withoutRow;    // MACs heard that no row is for, in MAC order: left untouched
    std::vector<std::size_t> withoutUnit;   // rows no unit heard is for, in plan order

    bool operator==(const BoxRows&) const = default;
};

// Rows that name a MAC (a mac column: every row does) go to the unit with that
// MAC; otherwise the rows go in plan order to the units in MAC order, and
// units beyond the last row get none. MACs that are not MACs are dropped; a
// MAC heard twice counts once.
BoxRows assignBoxRows(std::span<const PlanRow> rows, std::span<const std::string> heardMacs);

} // namespace korvane
