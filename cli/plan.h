#pragma once

#include "form/field_values.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvane {

// One device of a plan: its present address and what to change.
struct PlanRow {
    int line = 0;  // line of the file where the row starts, from 1
    std::string device;
    FieldChanges changes;
};

struct Plan {
    std::vector<PlanRow> rows;
};

// One refused cell (or row, or header), with where it is and what it holds.
struct PlanError {
    int line = 0;
    std::string column;  // empty when the whole row or file is meant
    std::string value;
    std::string message;

    bool operator==(const PlanError&) const = default;
};

// Reads a plan: a CSV file (comma separated, double quotes around cells that
// hold commas, quotes or line breaks) whose header row names a "device"
// column and any of ip, mask, gateway, dns, serverAddr, serverPort, deviceId,
// card, card10, dhcp. Blanks around cells are dropped; an empty cell keeps
// the device's value; blank lines are skipped. Every error of the whole file
// is given, in file order, so that one run shows everything to mend.
std::variant<Plan, std::vector<PlanError>> parsePlan(std::string_view text);

// "plan.csv:3: gateway 列：ip地址错误：192.168.36." style.
std::string formatPlanError(std::string_view file, const PlanError& error);

} // namespace korvane
