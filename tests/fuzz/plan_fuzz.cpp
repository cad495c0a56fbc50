// Arbitrary text read as a plan (CSV), both with a device column and as rows
// in order. The reader must give a plan or errors, never crash or read past
// the text, and what it gives must hold together.

#include "cli/mac_text.h"
#include "cli/plan.h"
#include "protocol/ipv4.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void check(std::string_view text, korvane::PlanTargets targets)
{
    const auto parsed = korvane::parsePlan(text, targets);
    if (const auto* errors = std::get_if<std::vector<korvane::Refusal>>(&parsed)) {
        require(!errors->empty(), "a refused plan says why");
        for (const auto& error : *errors) {
            require(std::atoi(error.where.c_str()) >= 1, "error lines count from 1");
            require(!korvane::formatPlanError("plan.csv", error).empty(), "an error has a text");
        }
        return;
    }
    const auto& rows = std::get<korvane::Plan>(parsed).rows;
    require(!rows.empty(), "an accepted plan has rows");
    std::set<std::string> devices;
    int lastLine = 0;
    for (const auto& row : rows) {
        require(row.line > lastLine, "rows in file order");
        lastLine = row.line;
        if (targets == korvane::PlanTargets::RowsInOrder) {
            require(row.device.empty() && row.changes.ip.has_value(), "rows in order have an ip and no device");
            continue;
        }
        require(korvane::Ipv4::parse(row.device) || korvane::normalizedMacText(row.device) == row.device,
                "a device is an address or a MAC");
        require(devices.insert(row.device).second, "one row per device");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An exact-size heap copy, so that reading past the text is caught.
    auto copy = std::make_unique<char[]>(size == 0 ? 1 : size);
    std::copy_n(data, size, copy.get());
    const std::string_view text(copy.get(), size);
    check(text, korvane::PlanTargets::DeviceColumn);
    check(text, korvane::PlanTargets::RowsInOrder);
    return 0;
}
