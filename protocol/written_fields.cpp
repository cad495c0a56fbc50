#include "written_fields.h"

#include "trim_blanks.h"
#include "ipv4.h"

namespace korvane {

namespace {

std::optional<std::string> trimmed(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    return std::string(trimBlanks(*text));
}

std::string onOff(bool on)
{
    return on ? "on" : "off";
}

} // namespace

const std::vector<std::string_view>& writtenFieldKeys()
{
    static const std::vector<std::string_view> keys{"ip",         "mask",     "gateway", "dns", "serverAddr",
                                                    "serverPort", "deviceId", "card",    "dhcp"};
    return keys;
}

std::vector<WrittenField> writtenFields(const DeviceRecord* before, const WriteParameters& after)
{
    const DeviceRecord none;
    const DeviceRecord& read = before ? *before : none;
    const auto address = [](const Ipv4Bytes& bytes) { return Ipv4{bytes}.toString(); };
    const WrittenField all[] = {
        {"ip", read.addr, address(after.ip)},
        {"mask", read.mask, address(after.mask)},
        {"gateway", read.gateway, address(after.gateway)},
        {"dns", read.dns, address(after.dns)},
        {"serverAddr", read.serverAddr(), after.serverAddr},
        {"serverPort", read.port ? std::optional(std::to_string(*read.port)) : std::nullopt, std::to_string(after.port)},
        {"deviceId", trimmed(read.deviceId), std::string(trimBlanks(after.deviceId))},
        {"card", read.mCard, formatHex8(after.card)},
        {"dhcp", read.dhcp ? std::optional(onOff(*read.dhcp)) : std::nullopt, onOff(after.dhcp)},
    };
    std::vector<WrittenField> changed;
    for (const WrittenField& field : all)
        if (field.before != field.after)
            changed.push_back(field);
    return changed;
}

} // namespace korvane
