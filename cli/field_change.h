#pragma once

#include "protocol/ipv4.h"
#include "protocol/write_sequence.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvane {

// The writable values a command line or a plan row can change.
enum class ChangeField : std::uint8_t { Ip, Mask, Gateway, Dns, ServerAddr, ServerPort, DeviceId, Card, Card10, Dhcp };

struct ChangeFieldInfo {
    ChangeField field;
    std::string_view option;  // "--gateway"
    std::string_view column;  // "gateway", the plan column and the JSON key
    std::string_view error;   // the message that names a refused value
};

std::span<const ChangeFieldInfo> changeFields();
const ChangeFieldInfo& changeFieldInfo(ChangeField field);
std::optional<ChangeField> changeFieldFromColumn(std::string_view column);

// Values to put in place of the device's own; an absent value keeps it.
struct FieldChanges {
    std::optional<Ipv4> ip;
    std::optional<Ipv4> mask;
    std::optional<Ipv4> gateway;
    std::optional<Ipv4> dns;
    std::optional<std::string> serverAddr;
    std::optional<std::uint16_t> serverPort;
    std::optional<std::string> deviceId;
    std::optional<std::uint32_t> card;
    std::optional<bool> dhcp;

    bool empty() const { return *this == FieldChanges{}; }
    bool operator==(const FieldChanges&) const = default;
};

// The window's field lengths: longer texts could not be typed there.
// What the datagrams hold, in bytes of UTF-8: a longer text would be cut on
// the wire, "confirmed" as cut, and rewritten by every later run.
inline constexpr std::size_t kServerAddrMaxBytes = 32;
inline constexpr std::size_t kDeviceIdMaxBytes = 12;

// Checks one text as the value of a field and stores it. Addresses must be
// strictly dotted, the card 1 to 4294967295 (hexadecimal digits for card,
// decimal digits for card10), the port a whole number 0 to 65535, DHCP on or
// off (also 1/0, true/false, yes/no), texts valid UTF-8 within the window's
// lengths. Gives false, storing nothing, for a refused value.
bool setChangeField(FieldChanges& changes, ChangeField field, std::string_view text);

// "ip地址错误：--gateway 192.168.36." style: the field's message, where the
// value came from and the value itself.
std::string refusalMessage(ChangeField field, std::string_view where, std::string_view value);

} // namespace korvane
