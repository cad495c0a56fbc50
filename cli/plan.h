#pragma once

#include "form/field_values.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvane {

// One device of a plan: its present address or its MAC, and what to change.
struct PlanRow {
    int line = 0;  // line of the file where the row starts, from 1
    std::string device;  // "198.18.1.10", or a MAC as "02:4B:56:12:01:0A"
    Settings changes;
};

struct Plan {
    std::vector<PlanRow> rows;
};

// Reads a plan: a CSV file (comma separated, double quotes around cells that
// hold commas, quotes or line breaks) whose header row names a "device"
// column (the device's present address, or its MAC with colons or dashes in
// either letter case) and any of ip, mask, gateway, dns, serverAddr, serverPort, deviceId,
// card, card10, dhcp. Blanks around cells are dropped; an empty cell keeps
// the device's value; blank lines are skipped. Every error of the whole file
// is given, in file order, so that one run shows everything to mend.
//
// A plan of rows in order (for devices that all answer from one factory
// address, taken one after another) has no "device" column and needs an ip
// in every row, since each device must leave the shared address. It may
// have a "mac" column instead: each row is then for the unit with that MAC
// (kept in device), and a unit no row names gets nothing.
enum class PlanTargets : std::uint8_t { DeviceColumn, RowsInOrder };
std::variant<Plan, std::vector<Refusal>> parsePlan(std::string_view text,
                                                     PlanTargets targets = PlanTargets::DeviceColumn);

// A refused cell (or row, or header) of a plan names the line where it is:
// "plan.csv:3: gateway 列：ip地址错误：192.168.36." style.
std::string formatPlanError(std::string_view file, const Refusal& error);

} // namespace korvane
