#pragma once

#include "address_identity.h"
#include "device_record.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct DeviceRow {
    std::string address;                 // dotted source address, the row's text
    std::optional<DeviceRecord> record;  // absent until a block reply was decoded
    AddressIdentity identity;            // the MACs heard from the address

    // More than one device answers from this address; the record mixes them.
    bool conflict() const { return identity.conflict(); }
    // Every MAC heard from the address, in order of first hearing.
    const std::vector<std::string>& macs() const { return identity.macs(); }
};

// One datagram as it came in: the sender's dotted address and the bytes.
struct IncomingDatagram {
    std::string_view source;
    std::span<const std::uint8_t> bytes;
    // DeviceList::hashOf(source), where the sender's hash was made once for
    // all its datagrams; made by the list otherwise.
    std::optional<std::size_t> sourceHash{};
};

// What one datagram did to the list.
struct DeviceListChange {
    std::size_t row = 0;         // index of the sender's row
    bool rowAdded = false;       // the sender was not listed before
    bool recordChanged = false;  // a block reply was decoded into the record
    bool conflictFound = false;  // this reply first showed a second device at the address
};

// Every host heard from since the last clear, in order of first datagram.
// Hundreds of devices answer a read dozens of times each, so a row is found
// by address through a hash index rather than by scanning.
class DeviceList {
public:
    // Lists the sender (if new) and decodes the datagram into its record when
    // it is a complete block reply. Anything else leaves the record as it was.
    DeviceListChange receive(std::string_view source, std::span<const std::uint8_t> datagram);
    // The same for each datagram of a batch, in order. Returns how many rows
    // the batch added: they are the last rows of the list.
    std::size_t receive(std::span<const IncomingDatagram> batch);

    void clear();

    // The hash the list finds a sender's row by; a batch may carry it.
    static std::size_t hashOf(std::string_view source);

    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    const DeviceRow& at(std::size_t row) const { return rows_.at(row); }
    const std::vector<DeviceRow>& rows() const { return rows_; }

    // Row index of an address, or nothing when it has not been heard from.
    std::optional<std::size_t> find(std::string_view address) const;

    // The addresses in conflict, in row order.
    std::vector<std::string> conflicts() const;

    // The program is writing to this address (nothing for an address not
    // heard from): its replies may change from now on without a second
    // device behind it.
    void expectNewValues(std::string_view address);

private:
    // The sender's row, added when it is new.
    std::size_t rowOf(std::string_view source, bool& added);
    // The same, with the source's hash known; slots_ is not empty.
    std::size_t rowOf(std::string_view source, std::size_t hash, bool& added);
    // Decodes the datagram into change.row's record when it is a block reply.
    void update(DeviceListChange& change, std::span<const std::uint8_t> datagram);
    // Where the address is in slots_, or the empty slot where it would go.
    std::size_t slotOf(std::string_view address, std::size_t hash) const;
    // Makes the table of rows by address at least twice as large as the rows.
    void growSlots();

    std::vector<DeviceRow> rows_;
    // Rows [0, rowsPopulated_) of the room at populatedFor_ have their pages.
    const DeviceRow* populatedFor_ = nullptr;
    std::size_t rowsPopulated_ = 0;
    // Rows by address, open addressing, a power of two at most half full; a
    // slot keeps a short text itself so a lookup touches no row (docs/receiving.md).
    struct Slot {
        static constexpr std::uint8_t kLong = 0xFF;  // text in the row only
        std::uint32_t hash = 0;
        std::uint32_t rowPlusOne = 0;  // 0: an empty slot
        std::uint8_t size = 0;  // of the text, or kLong
        char text[15] = {};
    };
    Slot makeSlot(std::string_view address, std::size_t hash, std::size_t row) const;
    std::vector<Slot> slots_;
};

} // namespace korvane
