#include "field_values.h"

#include "form/card_number.h"
#include "form/port_value.h"
#include "form/text_util.h"
#include "protocol/device_record.h"
#include "protocol/utf8_text.h"

#include <algorithm>

namespace korvane {

namespace {

std::optional<bool> parseSwitch(std::string_view text)
{
    std::string lowered(trimWhiteSpace(text));
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    if (lowered == "on" || lowered == "1" || lowered == "true" || lowered == "yes")
        return true;
    if (lowered == "off" || lowered == "0" || lowered == "false" || lowered == "no")
        return false;
    return std::nullopt;
}

// Whole valid UTF-8 of at most maxBytes bytes.
std::optional<std::string> parseText(std::string_view text, std::size_t maxBytes)
{
    if (utf8Prefix(text, text.size()).size() != text.size() || text.size() > maxBytes)
        return std::nullopt;
    return std::string(text);
}

} // namespace

bool setChangeField(Settings& changes, Field field, std::string_view text)
{
    const auto address = [&](std::optional<Ipv4>& target) {
        const auto parsed = Ipv4::parse(text);
        if (parsed)
            target = parsed;
        return parsed.has_value();
    };
    switch (field) {
    case Field::Ip:
        return address(changes.ip);
    case Field::Mask:
        return address(changes.mask);
    case Field::Gateway:
        return address(changes.gateway);
    case Field::Dns:
        return address(changes.dns);
    case Field::ServerAddr: {
        const auto parsed = parseText(text, fieldInfo(Field::ServerAddr).limit);
        if (parsed)
            changes.serverAddr = parsed;
        return parsed.has_value();
    }
    case Field::ServerPort: {
        const auto parsed = parseWholePort(text);
        if (parsed)
            changes.serverPort = parsed;
        return parsed.has_value();
    }
    case Field::DeviceId: {
        // The write sends the ID without surrounding blanks; so is it checked.
        const auto parsed = parseText(trimWhiteSpace(text), fieldInfo(Field::DeviceId).limit);
        if (parsed)
            changes.deviceId = parsed;
        return parsed.has_value();
    }
    case Field::Card:
    case Field::Card10: {
        const auto parsed = parseCardForWrite(text, field == Field::Card10);
        if (parsed)
            changes.card = parsed;
        return parsed.has_value();
    }
    case Field::Dhcp: {
        const auto parsed = parseSwitch(text);
        if (parsed)
            changes.dhcp = parsed;
        return parsed.has_value();
    }
    }
    return false;
}

std::string changeText(const Settings& changes, Field field)
{
    const auto text = [](const auto& value, auto format) { return value ? format(*value) : std::string(); };
    const auto address = [](const Ipv4& value) { return value.toString(); };
    switch (field) {
    case Field::Ip:
        return text(changes.ip, address);
    case Field::Mask:
        return text(changes.mask, address);
    case Field::Gateway:
        return text(changes.gateway, address);
    case Field::Dns:
        return text(changes.dns, address);
    case Field::ServerAddr:
        return changes.serverAddr.value_or(std::string());
    case Field::ServerPort:
        return text(changes.serverPort, [](std::uint16_t port) { return std::to_string(port); });
    case Field::DeviceId:
        return std::string(trimWhiteSpace(changes.deviceId.value_or(std::string())));
    case Field::Card:
        return text(changes.card, formatHex8);
    case Field::Card10:
        return text(changes.card, cardDecimalText);
    case Field::Dhcp:
        return text(changes.dhcp, [](bool on) { return std::string(on ? "on" : "off"); });
    }
    return {};
}

} // namespace korvane
