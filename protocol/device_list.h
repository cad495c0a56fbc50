#pragma once

#include "address_identity.h"
#include "device_record.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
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

    void clear();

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
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    std::vector<DeviceRow> rows_;
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> index_;
};

} // namespace korvane
