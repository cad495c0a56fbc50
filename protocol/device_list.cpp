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
        rows_.push_back(DeviceRow{std::string(source), std::nullopt});
        index_.emplace(rows_.back().address, change.row);
    }

    const ParsedReply parsed = parseBlockReply(datagram);
    if (const auto* reply = std::get_if<BlockReply>(&parsed)) {
        auto& record = rows_[change.row].record;
        applyBlockReply(record ? *record : record.emplace(), *reply);
        change.recordChanged = true;
    }
    return change;
}

std::size_t DeviceList::receive(std::span<const IncomingDatagram> batch)
{
    const std::size_t before = rows_.size();
    for (const IncomingDatagram& datagram : batch)
        receive(datagram.source, datagram.bytes);
    return rows_.size() - before;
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

} // namespace korvane
