#include "written_fields.h"

#include "utf8_text.h"
#include "ipv4.h"

namespace korvane {

namespace {

std::optional<std::string> trimmed(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    return std::string(trimWhiteSpace(*text));
}

std::string onOff(bool on)
{
    return on ? "on" : "off";
}

// The text of a value the device reported, made by the same function that
// makes the written value's text.
template <typename Value, typename Text>
std::optional<std::string> textOf(const std::optional<Value>& value, Text text)
{
    if (!value)
        return std::nullopt;
    return text(*value);
}

} // namespace

std::vector<WrittenField> writtenFields(const DeviceRecord* before, const WriteParameters& after)
{
    const DeviceRecord none;
    const DeviceRecord& read = before ? *before : none;
    const auto address = [](const Ipv4& value) { return value.toString(); };
    const auto port = [](std::uint16_t value) { return std::to_string(value); };
    const WrittenField all[] = {
        {"ip", textOf(read.addr, address), address(Ipv4{after.ip})},
        {"mask", textOf(read.mask, address), address(Ipv4{after.mask})},
        {"gateway", textOf(read.gateway, address), address(Ipv4{after.gateway})},
        {"dns", textOf(read.dns, address), address(Ipv4{after.dns})},
        {"serverAddr", read.serverAddrBytes(), after.serverAddr},
        {"serverPort", textOf(read.port, port), port(after.port)},
        {"deviceId", trimmed(read.deviceIdStored()), std::string(trimWhiteSpace(after.deviceId))},
        {"card", textOf(read.mCard, formatHex8), formatHex8(after.card)},
        {"dhcp", textOf(read.dhcp, onOff), onOff(after.dhcp)},
    };
    std::vector<WrittenField> changed;
    for (const WrittenField& field : all)
        if (field.before != field.after)
            changed.push_back(field);
    return changed;
}

} // namespace korvane
