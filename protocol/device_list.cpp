#include "device_list.h"

#include <cstdint>
#include <variant>

namespace korvane {

namespace {

// A power of two; one slot per device of a large site (and the rows a list
// makes room for at first).
constexpr std::size_t kHints = 4096;

} // namespace

std::size_t DeviceList::rowOf(std::string_view source, bool& added)
{
    added = false;
    if (hints_.empty())
        hints_.resize(kHints);
    Hint& hint = hints_[(reinterpret_cast<std::uintptr_t>(source.data()) >> 4) & (kHints - 1)];
    if (hint.text == source.data() && hint.row < rows_.size() && rows_[hint.row].address == source)
        return hint.row;
    std::size_t row = 0;
    if (const auto found = index_.find(source); found != index_.end()) {
        row = found->second;
    } else {
        // Room for a large site at once: a row is over a kilobyte, and
        // growing the list step by step moved every row to fresh memory at
        // each step, a good part of a read's cost. Room never used is never
        // touched, so it costs no memory.
        if (rows_.capacity() == 0) {
            rows_.reserve(kHints);
            index_.reserve(kHints);
        }
        row = rows_.size();
        added = true;
        rows_.push_back(DeviceRow{std::string(source), std::nullopt, {}});
        index_.emplace(rows_.back().address, row);
    }
    hint = {source.data(), row};
    return row;
}

DeviceListChange DeviceList::receive(std::string_view source, std::span<const std::uint8_t> datagram)
{
    DeviceListChange change;
    change.row = rowOf(source, change.rowAdded);

    const ParsedReply parsed = parseBlockReply(datagram);
    if (const auto* reply = std::get_if<BlockReply>(&parsed)) {
        auto& record = rows_[change.row].record;
        applyBlockReply(record ? *record : record.emplace(), *reply);
        change.recordChanged = true;
        change.conflictFound = rows_[change.row].identity.take(*reply);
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
