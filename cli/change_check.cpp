#include "change_check.h"

#include "form/form_view.h"
#include "form/text_util.h"
#include "form/wording.h"

namespace korvane {

namespace {

// The values a write of the device would send, typed, before they are
// checked: an address or card the device never reported is absent, and the
// other values fall back to what the window shows for them.
struct Settings {
    std::string serverAddr;
    std::uint16_t port = 0;
    bool dhcp = false;
    std::optional<std::uint32_t> card;
    std::optional<Ipv4> ip;
    std::optional<Ipv4> gateway;
    std::optional<Ipv4> mask;
    std::optional<Ipv4> dns;
    std::string deviceId;
};

template <typename Value>
std::optional<Value> either(const std::optional<Value>& changed, const std::optional<Value>& held)
{
    return changed ? changed : held;
}

Settings merged(const DeviceRecord& current, const FieldChanges& changes)
{
    Settings settings;
    settings.serverAddr = changes.serverAddr.value_or(current.serverAddr().value_or(std::string(kShownServerAddr)));
    settings.port = changes.serverPort.value_or(current.port.value_or(kShownPort));
    settings.dhcp = changes.dhcp.value_or(current.dhcp.value_or(false));
    settings.card = either(changes.card, current.mCard);
    settings.ip = either(changes.ip, current.addr);
    settings.gateway = either(changes.gateway, current.gateway);
    settings.mask = either(changes.mask, current.mask);
    settings.dns = either(changes.dns, current.dns);
    settings.deviceId = changes.deviceId.value_or(current.deviceId.value_or(std::string(kShownDeviceId)));
    return settings;
}

std::string addressText(const std::optional<Ipv4>& address)
{
    return address ? address->toString() : std::string();
}

// A field as the user writes it: on or off for DHCP, the card in
// hexadecimal, the device ID without the blanks that the write drops.
std::string fieldText(const Settings& settings, Field field)
{
    switch (field) {
    case Field::Ip:
        return addressText(settings.ip);
    case Field::Mask:
        return addressText(settings.mask);
    case Field::Gateway:
        return addressText(settings.gateway);
    case Field::Dns:
        return addressText(settings.dns);
    case Field::ServerAddr:
        return settings.serverAddr;
    case Field::ServerPort:
        return std::to_string(settings.port);
    case Field::DeviceId:
        return std::string(trimWhiteSpace(settings.deviceId));
    case Field::Card:
    case Field::Card10:
        return settings.card ? formatHex8(*settings.card) : std::string();
    case Field::Dhcp:
        return settings.dhcp ? "on" : "off";
    }
    return {};
}

std::vector<FieldDifference> differences(const Settings& before, const Settings& after)
{
    std::vector<FieldDifference> found;
    for (const FieldInfo& info : kFields) {
        if (!hasOwnColumn(info))
            continue;
        std::string was = fieldText(before, info.id);
        std::string is = fieldText(after, info.id);
        if (was != is)
            found.push_back({info.key, std::move(was), std::move(is)});
    }
    return found;
}

// The refusal of a present value of the device, said whole: the field's
// message, the device, and what is wrong with the value.
Refusal presentRefusal(Refusal refused, std::string_view device, const std::string& detail)
{
    refused.where = std::string(device);
    refused.message = fillIn(words("CommandLine", "%1：%2 %3"), {refused.message, device, detail});
    return refused;
}

} // namespace

bool holdsChanges(std::string_view, const DeviceRecord& current, const FieldChanges& changes)
{
    return differences(merged(current, {}), merged(current, changes)).empty();
}

std::variant<CheckedChange, Refusal> checkChange(std::string_view device, const DeviceRecord& current,
                                                 const FieldChanges& changes)
{
    const Settings before = merged(current, {});
    const Settings after = merged(current, changes);

    if (changes.deviceId && startsWithLetters(before.deviceId, 'Q', 'Z')
        && trimWhiteSpace(before.deviceId) != trimWhiteSpace(*changes.deviceId)) {
        Refusal locked = fieldRefusal(Field::DeviceId, device, before.deviceId);
        locked.message = fillIn(words("CommandLine", "设备编号已锁定：%1 的设备编号 %2 不能修改"), {device, before.deviceId});
        return locked;
    }

    // The window's checks in the window's order; the port, typed, always passes.
    if (!isDeviceChosen(device))
        return presentRefusal(noDeviceRefusal(device), device, words("CommandLine", "不是设备地址"));
    if (!after.card || *after.card == 0) {
        const std::string card = fieldText(after, Field::Card);
        return presentRefusal(fieldRefusal(Field::Card, device, card), device,
                              fillIn(words("CommandLine", "现有管理卡 %1，请用 card 或 card10 给出新卡号"),
                                     {card.empty() ? words("CommandLine", "（无）") : card}));
    }
    if (!after.ip || !after.gateway || !after.mask || !after.dns) {
        const std::string addresses = fieldText(after, Field::Ip) + " " + fieldText(after, Field::Mask) + " "
                                    + fieldText(after, Field::Gateway) + " " + fieldText(after, Field::Dns);
        const Field missing = !after.ip ? Field::Ip : !after.mask ? Field::Mask : !after.gateway ? Field::Gateway : Field::Dns;
        return presentRefusal(fieldRefusal(missing, device, addresses), device,
                              fillIn(words("CommandLine", "现有地址 %1"), {addresses}));
    }

    CheckedChange change;
    change.plan.device = std::string(device);
    WriteParameters& p = change.plan.parameters;
    p.port = after.port;
    p.dhcp = after.dhcp;
    p.card = *after.card;
    p.ip = after.ip->bytes;
    p.gateway = after.gateway->bytes;
    p.mask = after.mask->bytes;
    p.dns = after.dns->bytes;
    p.serverAddr = after.serverAddr;
    p.deviceId = std::string(trimWhiteSpace(after.deviceId));
    change.differences = differences(before, after);
    return change;
}

} // namespace korvane
