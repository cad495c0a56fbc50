#include "field_values.h"

#include "form/card_number.h"
#include "form/port_value.h"
#include "form/text_util.h"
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

bool setChangeField(FieldChanges& changes, Field field, std::string_view text)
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

} // namespace korvane
