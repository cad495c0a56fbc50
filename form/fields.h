#pragma once

#include "form/wording.h"
#include "protocol/parameter_layout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The parameters a user can change, each declared once. The command-line
// options and their help, the table, JSON and CSV columns, the plan columns,
// the backup keys, the labels of a write that did not read back, the lengths
// of the window's text fields and of the tool's values, the window's form and
// the types in the change log are all read from this table. Adding a field
// is one row here, its value in Settings and its row in the layout
// (protocol/parameter_layout.h), and its control in the window's control
// table. The texts are the program's own Chinese; whoever shows one asks for
// it with words("Fields", text), which gives it in the user's language.
namespace korvane {

enum class Field : std::uint8_t { Ip, Mask, Gateway, Dns, ServerAddr, ServerPort, DeviceId, Card, Card10, Dhcp };

// What a value is, for the formats that tell numbers and switches from text.
enum class FieldKind : std::uint8_t { Address, Text, Number, Card, Switch };

struct FieldInfo {
    Field id;
    FieldKind kind;
    std::string_view key;        // JSON and CSV key, plan column: "serverAddr"
    std::string_view option;     // command-line option without its dashes: "server-addr"
    std::string_view valueName;  // what the option's value is called in the help
    std::string_view label;      // the window's label of the field; the table's heading
    std::string_view note;       // after the label in the option's help (a limit adds its own)
    const char* control;         // object name of the window's control
    std::size_t limit;           // longest text: the bytes of UTF-8 the memory holds (the tool refuses more), the characters the window takes; 0: none
    std::string_view refusal;    // the message that names a refused value
};

inline constexpr auto kFields = std::to_array<FieldInfo>({
    {Field::Ip, FieldKind::Address, "ip", "ip", KORVANE_WORDS_NOOP("Fields", "地址"), KORVANE_WORDS_NOOP("Fields", "IP 地址"), "", "txtIPaddr", 0, KORVANE_WORDS_NOOP("Fields", "ip地址错误")},
    {Field::Mask, FieldKind::Address, "mask", "mask", KORVANE_WORDS_NOOP("Fields", "地址"), "Mask", "", "txtMask", 0, KORVANE_WORDS_NOOP("Fields", "ip地址错误")},
    {Field::Gateway, FieldKind::Address, "gateway", "gateway", KORVANE_WORDS_NOOP("Fields", "地址"), KORVANE_WORDS_NOOP("Fields", "网关"), "", "txtGateway", 0, KORVANE_WORDS_NOOP("Fields", "ip地址错误")},
    {Field::Dns, FieldKind::Address, "dns", "dns", KORVANE_WORDS_NOOP("Fields", "地址"), "DNS", "", "txtDNS", 0, KORVANE_WORDS_NOOP("Fields", "ip地址错误")},
    {Field::ServerAddr, FieldKind::Text, "serverAddr", "server-addr", KORVANE_WORDS_NOOP("Fields", "文本"), KORVANE_WORDS_NOOP("Fields", "服务器地址"), "", "txtServerAddr", 32, KORVANE_WORDS_NOOP("Fields", "服务器地址错误")},
    {Field::ServerPort, FieldKind::Number, "serverPort", "server-port", "N", KORVANE_WORDS_NOOP("Fields", "端口"), KORVANE_WORDS_NOOP("Fields", "（0 到 65535）"), "txtServerPort", 0, KORVANE_WORDS_NOOP("Fields", "端口错误")},
    {Field::DeviceId, FieldKind::Text, "deviceId", "device-id", KORVANE_WORDS_NOOP("Fields", "文本"), KORVANE_WORDS_NOOP("Fields", "设备编号"), "", "txtDeviceId", 12, KORVANE_WORDS_NOOP("Fields", "设备编号错误")},
    {Field::Card, FieldKind::Card, "card", "card", "HEX8", KORVANE_WORDS_NOOP("Fields", "管理卡"), KORVANE_WORDS_NOOP("Fields", "，8 位十六进制"), "txtManageCard", 0, KORVANE_WORDS_NOOP("Fields", "卡号错误")},
    {Field::Card10, FieldKind::Card, "card10", "card10", "DEC10", KORVANE_WORDS_NOOP("Fields", "管理卡"), KORVANE_WORDS_NOOP("Fields", "，10 位十进制"), "txtManageCard", 0, KORVANE_WORDS_NOOP("Fields", "卡号错误")},
    {Field::Dhcp, FieldKind::Switch, "dhcp", "dhcp", "on|off", "DHCP", "", "chkDhcp", 0, KORVANE_WORDS_NOOP("Fields", "DHCP 错误")},
});

constexpr const FieldInfo& fieldInfo(Field field)
{
    return kFields[static_cast<std::size_t>(field)];
}

// The row whose key is this, or nothing.
constexpr const FieldInfo* fieldByKey(std::string_view key)
{
    for (const FieldInfo& info : kFields)
        if (info.key == key)
            return &info;
    return nullptr;
}

// The label a message gives the value of a key; empty for a key of no row.
constexpr std::string_view formLabel(std::string_view key)
{
    const FieldInfo* info = fieldByKey(key);
    return info ? info->label : std::string_view{};
}

// Whether the field is a value of the settings, and so a column of its own in
// the table, JSON, CSV and backups (card10 is the card, only written otherwise).
constexpr bool hasOwnColumn(const FieldInfo& info)
{
    return hasLayoutRow(info.key);
}

// The table is in the order of the enumeration, so that fieldInfo is an index.
static_assert([] {
    for (std::size_t i = 0; i < kFields.size(); ++i)
        if (static_cast<std::size_t>(kFields[i].id) != i)
            return false;
    return true;
}());

// The layout below holds each written value under the key of a row here, in
// the order of this table.
static_assert([] {
    std::size_t at = 0;
    for (const FieldInfo& info : kFields) {
        if (!hasOwnColumn(info))
            continue;
        while (at < kLayout.size() && !kLayout[at].area)
            ++at;
        if (at == kLayout.size() || kLayout[at].key != info.key)
            return false;
        ++at;
    }
    for (; at < kLayout.size(); ++at)
        if (kLayout[at].area)
            return false;
    return true;
}());

} // namespace korvane
