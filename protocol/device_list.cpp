#include "device_list.h"

#include "fresh_pages.h"
#include "prefetch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <variant>

namespace korvane {

namespace {

// Room made at once for the rows: one per device of a large site.
constexpr std::size_t kRowsAtOnce = 4096;
// Rows whose pages are asked for at once, ahead of their use: some 200 KB.
constexpr std::size_t kRowsPopulatedAhead = 256;
constexpr std::size_t kFewestSlots = 64;

// The part of a hash a slot keeps: its high half, since its low bits pick
// the slot and so say nothing more within one run of slots.
std::uint32_t slotHash(std::size_t hash)
{
    return static_cast<std::uint32_t>(std::uint64_t(hash) >> 32);
}

} // namespace

std::size_t DeviceList::hashOf(std::string_view source)
{
    return std::hash<std::string_view>{}(source);
}

void DeviceList::growSlots()
{
    std::size_t size = std::max(kFewestSlots, slots_.size());
    while (size < 2 * (rows_.size() + 1))
        size *= 2;
    std::vector<Slot> fresh;
    fresh.reserve(size);
    populatePages(fresh.data(), size * sizeof(Slot));
    fresh.resize(size);
    slots_ = std::move(fresh);
    const std::size_t mask = size - 1;
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        const std::size_t hash = hashOf(rows_[row].address);
        std::size_t i = hash & mask;
        while (slots_[i].rowPlusOne != 0)
            i = (i + 1) & mask;
        slots_[i] = makeSlot(rows_[row].address, hash, row);
    }
}

DeviceList::Slot DeviceList::makeSlot(std::string_view address, std::size_t hash, std::size_t row) const
{
    Slot slot;
    slot.hash = slotHash(hash);
    slot.rowPlusOne = static_cast<std::uint32_t>(row + 1);
    if (address.size() <= sizeof slot.text) {
        slot.size = static_cast<std::uint8_t>(address.size());
        std::copy(address.begin(), address.end(), slot.text);
    } else {
        slot.size = Slot::kLong;
    }
    return slot;
}

std::size_t DeviceList::slotOf(std::string_view address, std::size_t hash) const
{
    const std::size_t mask = slots_.size() - 1;
    const auto holds = [&](const Slot& slot) {
        if (slot.hash != slotHash(hash))
            return false;
        if (slot.size == Slot::kLong)
            return rows_[slot.rowPlusOne - 1].address == address;
        return std::string_view(slot.text, slot.size) == address;
    };
    std::size_t i = hash & mask;
    while (slots_[i].rowPlusOne != 0 && !holds(slots_[i]))
        i = (i + 1) & mask;
    return i;
}

std::size_t DeviceList::rowOf(std::string_view source, bool& added)
{
    if (slots_.empty())
        growSlots();
    return rowOf(source, hashOf(source), added);
}

std::size_t DeviceList::rowOf(std::string_view source, std::size_t hash, bool& added)
{
    added = false;
    const std::size_t slot = slotOf(source, hash);
    if (slots_[slot].rowPlusOne != 0)
        return slots_[slot].rowPlusOne - 1;
    // Room for a large site at once: a row is most of a kilobyte, and growing
    // the list step by step moved every row to fresh memory at each step, a
    // good part of a read's cost. Room never used is never touched, so it
    // costs no memory.
    if (rows_.capacity() == 0)
        rows_.reserve(kRowsAtOnce);
    const std::size_t row = rows_.size();
    if (rows_.data() != populatedFor_) {
        populatedFor_ = rows_.data();
        rowsPopulated_ = 0;
    }
    if (row >= rowsPopulated_ && row < rows_.capacity()) {
        rowsPopulated_ = std::min(rows_.capacity(), row + kRowsPopulatedAhead);
        populatePages(rows_.data() + row, (rowsPopulated_ - row) * sizeof(DeviceRow));
    }
    added = true;
    rows_.push_back(DeviceRow{std::string(source), std::nullopt, {}});
    if (2 * rows_.size() > slots_.size())
        growSlots();
    else
        slots_[slot] = makeSlot(source, hash, row);
    return row;
}

DeviceListChange DeviceList::receive(std::string_view source, std::span<const std::uint8_t> datagram)
{
    DeviceListChange change;
    change.row = rowOf(source, change.rowAdded);
    update(change, datagram);
    return change;
}

void DeviceList::update(DeviceListChange& change, std::span<const std::uint8_t> datagram)
{
    const ParsedReply parsed = parseBlockReply(datagram);
    if (const auto* reply = std::get_if<BlockReply>(&parsed)) {
        auto& record = rows_[change.row].record;
        applyBlockReply(record ? *record : record.emplace(), *reply);
        change.recordChanged = true;
        change.conflictFound = rows_[change.row].identity.take(*reply);
    }
}

std::size_t DeviceList::receive(std::span<const IncomingDatagram> batch)
{
    const std::size_t before = rows_.size();
    // A few datagrams go through each step together, each step prefetching
    // what the next one reads, since the list goes cold between requests.
    constexpr std::size_t kAhead = 8;
    std::array<DeviceListChange, kAhead> changes;
    std::array<std::size_t, kAhead> hashes;
    if (slots_.empty())
        growSlots();
    for (std::size_t first = 0; first < batch.size(); first += kAhead) {
        const std::size_t count = std::min(kAhead, batch.size() - first);
        for (std::size_t i = 0; i < count; ++i)
            prefetch(batch[first + i].source.data());
        for (std::size_t i = 0; i < count; ++i) {
            const IncomingDatagram& datagram = batch[first + i];
            hashes[i] = datagram.sourceHash ? *datagram.sourceHash : hashOf(datagram.source);
            // Rows added in this group may grow the table: then this only
            // asked for a line in vain.
            prefetch(&slots_[hashes[i] & (slots_.size() - 1)]);
        }
        for (std::size_t i = 0; i < count; ++i) {
            changes[i] = {};
            changes[i].row = rowOf(batch[first + i].source, hashes[i], changes[i].rowAdded);
            const DeviceRow& row = rows_[changes[i].row];
            prefetchWhole(row.record);
            prefetchWhole(row.identity);
        }
        // Where the next card numbers go: most requests of a read ask for
        // card blocks.
        for (std::size_t i = 0; i < count; ++i) {
            const auto& record = rows_[changes[i].row].record;
            if (record && record->cardList)
                prefetch(record->cardList->data() + record->cardList->size());
        }
        for (std::size_t i = 0; i < count; ++i)
            update(changes[i], batch[first + i].bytes);
    }
    return rows_.size() - before;
}

void DeviceList::clear()
{
    rows_.clear();
    std::fill(slots_.begin(), slots_.end(), Slot{});
}

std::optional<std::size_t> DeviceList::find(std::string_view address) const
{
    if (slots_.empty())
        return std::nullopt;
    const Slot& slot = slots_[slotOf(address, hashOf(address))];
    if (slot.rowPlusOne == 0)
        return std::nullopt;
    return slot.rowPlusOne - 1;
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
