#include "change_check.h"

#include "protocol/ipv4.h"
#include "form/form_view.h"
#include "form/text_util.h"
#include "form/wording.h"

namespace korvane {

namespace {

// A field of the form as the user writes it: on or off for DHCP, the
// device ID without the blanks that the write drops.
std::string formText(const WriteForm& form, Field field)
{
    switch (field) {
    case Field::Ip:
        return form.ipAddr;
    case Field::Mask:
        return form.mask;
    case Field::Gateway:
        return form.gateway;
    case Field::Dns:
        return form.dns;
    case Field::ServerAddr:
        return form.serverAddr;
    case Field::ServerPort:
        return form.serverPort;
    case Field::DeviceId:
        return std::string(trimBlanks(form.deviceId));
    case Field::Card:
    case Field::Card10:
        return form.manageCard;
    case Field::Dhcp:
        return form.dhcp ? "on" : "off";
    }
    return {};
}

} // namespace

WriteForm changedForm(std::string_view device, const DeviceRecord& current, const FieldChanges& changes)
{
    const FormView shown = recordToForm(current, false);
    WriteForm form;
    form.device = std::string(device);
    form.serverAddr = changes.serverAddr.value_or(shown.serverAddr);
    form.serverPort = changes.serverPort ? std::to_string(*changes.serverPort) : shown.serverPort;
    form.dhcp = changes.dhcp.value_or(shown.dhcp);
    form.tenDigit = false;
    form.manageCard = changes.card ? formatHex8(*changes.card) : shown.manageCard;
    form.ipAddr = changes.ip ? changes.ip->toString() : shown.ipAddr;
    form.gateway = changes.gateway ? changes.gateway->toString() : shown.gateway;
    form.mask = changes.mask ? changes.mask->toString() : shown.mask;
    form.dns = changes.dns ? changes.dns->toString() : shown.dns;
    form.deviceId = changes.deviceId.value_or(shown.deviceId);
    return form;
}

std::vector<FieldDifference> formDifferences(const WriteForm& before, const WriteForm& after)
{
    std::vector<FieldDifference> differences;
    for (const FieldInfo& info : kFields) {
        if (!hasOwnColumn(info))
            continue;
        std::string was = formText(before, info.id);
        std::string is = formText(after, info.id);
        if (was != is)
            differences.push_back({info.key, std::move(was), std::move(is)});
    }
    return differences;
}

bool holdsChanges(std::string_view device, const DeviceRecord& current, const FieldChanges& changes)
{
    return formDifferences(changedForm(device, current, {}), changedForm(device, current, changes)).empty();
}

std::variant<CheckedChange, std::string> checkChange(std::string_view device, const DeviceRecord& current,
                                                     const FieldChanges& changes)
{
    const WriteForm before = changedForm(device, current, {});
    const WriteForm after = changedForm(device, current, changes);
    const std::string deviceText(device);

    if (changes.deviceId && startsWithLetters(before.deviceId, 'Q', 'Z')
        && trimBlanks(before.deviceId) != trimBlanks(*changes.deviceId))
        return fillIn(words("CommandLine", "设备编号已锁定：%1 的设备编号 %2 不能修改"), {deviceText, before.deviceId});

    auto checked = checkWrite(after);
    if (const auto* error = std::get_if<WriteError>(&checked)) {
        std::string detail;
        switch (*error) {
        case WriteError::NoDevice:
            detail = words("CommandLine", "不是设备地址");
            break;
        case WriteError::CardNumber:
            detail = fillIn(words("CommandLine", "现有管理卡 %1，请用 card 或 card10 给出新卡号"),
                            {after.manageCard.empty() ? words("CommandLine", "（无）") : after.manageCard});
            break;
        case WriteError::ServerPort:
            detail = fillIn(words("CommandLine", "现有端口 %1"), {after.serverPort});
            break;
        case WriteError::IpAddress:
            detail = fillIn(words("CommandLine", "现有地址 %1"),
                            {after.ipAddr + " " + after.mask + " " + after.gateway + " " + after.dns});
            break;
        }
        return fillIn(words("CommandLine", "%1：%2 %3"), {writeErrorMessage(*error), deviceText, detail});
    }
    return CheckedChange{std::get<WritePlan>(std::move(checked)), formDifferences(before, after)};
}

} // namespace korvane
