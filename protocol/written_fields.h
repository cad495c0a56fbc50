#pragma once

#include "device_record.h"
#include "write_sequence.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One value a write changes, as text in the form the command line takes it:
// dotted addresses, the port in decimal, the card as 8 upper-case hex
// digits, DHCP "on" or "off", texts as they are (the device ID trimmed), as
// the device's bytes where it holds another encoding than UTF-8.
struct WrittenField {
    std::string_view key;               // the JSON key: "ip", "serverPort", ...
    std::optional<std::string> before;  // as read; absent when the device never reported it
    std::string after;

    bool operator==(const WrittenField&) const = default;
};

// The fields whose written value differs from the one read before it, or
// that the device never reported, in the order of the field table
// (form/fields.h), under its keys. With no record at all, every field, each
// without a value before.
std::vector<WrittenField> writtenFields(const DeviceRecord* before, const Settings& after);

} // namespace korvane
