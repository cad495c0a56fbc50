#include "device_list.h"

#include <variant>

namespace korvane {

DeviceListChange DeviceList::receive(std::string_view source, std::span<const std::uint8_t> datagram)
{
    DeviceListChange change;
    if (const auto found = index_.find(source); found != index_.end()) {
        change.row = found->second;
    } else {
        change.row = rows_.size();
        change.rowAdded = true;
        rows_.push_back(DeviceRow{std::string(source), std::nullopt, {}});
        index_.emplace(rows_.back().address, change.row);
    }

    const ParsedReply parsed = parseBlockReply(datagram);
    if (const auto* reply = std::get_if<BlockReply>(&parsed)) {
        auto& record = rows_[change.row].record;
        applyBlockReply(record ? *record : record.emplace(), *reply);
        change.recordChanged = true;
        change.conflictFound = rows_[change.row].identity.take(*reply);
    }
    return change;
}

void DeviceList::clear()
{
    rows_.clear();
    index_.clear();
}

std::optional<std::size_t> DeviceList::find(std::string_view address) const
{
    if (const auto found = index_.find(address); found != index_.end())
        return found->second;
    return std::nullopt;
}

std::vector<std::string> DeviceList::conflicts() const
{
    std::vector<std::string> addresses;
    for (const DeviceRow& row : rows_)
        if (row.conflict())
            addresses.push_back(row.address);
    return addresses;
}

void DeviceList::expectNewValues(std::string_view address)
{
    if (const auto row = find(address))
        rows_[*row].identity.expectNewValues();
}

} // namespace korvane
