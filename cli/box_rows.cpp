#include "box_rows.h"

#include "cli/mac_text.h"

#include <algorithm>
#include <map>

namespace korvane {

BoxRows assignBoxRows(std::span<const PlanRow> rows, std::span<const std::string> heardMacs)
{
    std::vector<std::string> macs;
    for (const std::string& heard : heardMacs)
        if (const auto mac = normalizedMacText(heard))
            macs.push_back(*mac);
    std::sort(macs.begin(), macs.end());
    macs.erase(std::unique(macs.begin(), macs.end()), macs.end());

    BoxRows box;
    const bool byMac = std::any_of(rows.begin(), rows.end(), [](const PlanRow& row) { return !row.device.empty(); });
    if (!byMac) {
        for (std::size_t i = 0; i < macs.size(); ++i) {
            if (i < rows.size())
                box.units.push_back({macs[i], i});
            else
                box.withoutRow.push_back(macs[i]);
        }
        for (std::size_t i = macs.size(); i < rows.size(); ++i)
            box.withoutUnit.push_back(i);
        return box;
    }
    std::map<std::string, std::size_t> rowOf;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (const auto mac = normalizedMacText(rows[i].device))
            rowOf.emplace(*mac, i);
    std::vector<bool> taken(rows.size(), false);
    for (const std::string& mac : macs) {
        if (const auto found = rowOf.find(mac); found != rowOf.end()) {
            box.units.push_back({mac, found->second});
            taken[found->second] = true;
        } else {
            box.withoutRow.push_back(mac);
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!taken[i])
            box.withoutUnit.push_back(i);
    return box;
}

} // namespace korvane
