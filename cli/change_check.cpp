#include "change_check.h"

#include "form/form_view.h"
#include "form/text_util.h"
#include "form/wording.h"
#include "protocol/byte_bridge.h"
#include "protocol/utf8_text.h"

namespace korvane {

namespace {

// The values a write of the device would send, typed, before they are
// checked: the changes over what the window shows for the device (an address
// or card the device never reported absent).
Settings merged(const DeviceRecord& current, const Settings& changes)
{
    Settings settings = shownSettings(current);
    putChanges(settings, changes);
    return settings;
}

} // namespace

std::vector<FieldDifference> valueDifferences(const Settings& before, const Settings& after)
{
    std::vector<FieldDifference> found;
    for (const FieldInfo& info : kFields) {
        if (!hasOwnColumn(info))
            continue;
        std::string was = changeText(before, info.id);
        std::string is = changeText(after, info.id);
        if (was != is)
            found.push_back({info.key, std::move(was), std::move(is)});
    }
    return found;
}

namespace {

// The refusal of a present value of the device, said whole: the field's
// message, the device, and what is wrong with the value.
Refusal presentRefusal(Refusal refused, std::string_view device, const std::string& detail)
{
    refused.where = std::string(device);
    refused.message = fillIn(words("CommandLine", "%1：%2 %3"), {refused.message, device, detail});
    return refused;
}

} // namespace

Settings heldValues(const DeviceRecord& current)
{
    return merged(current, {});
}

std::vector<FieldDifference> fieldDifferences(const DeviceRecord& current, const Settings& changes)
{
    return valueDifferences(merged(current, {}), merged(current, changes));
}

bool holdsChanges(std::string_view, const DeviceRecord& current, const Settings& changes)
{
    return fieldDifferences(current, changes).empty();
}

std::variant<CheckedChange, Refusal> checkChange(std::string_view device, const DeviceRecord& current,
                                                 const Settings& changes)
{
    const Settings before = merged(current, {});
    const Settings after = merged(current, changes);

    const std::string& heldId = *before.deviceId;
    if (changes.deviceId && startsWithLetters(heldId, 'Q', 'Z') && trimWhiteSpace(heldId) != trimWhiteSpace(*changes.deviceId)) {
        Refusal locked = fieldRefusal(Field::DeviceId, device, heldId);
        // The ID is the device's text: a line break in it must not make a line of its own.
        const std::string shownId = escapeControls(decodeUtf8Lossy(asBytes(heldId)));
        locked.message = fillIn(words("CommandLine", "设备编号已锁定：%1 的设备编号 %2 不能修改"), {device, shownId});
        return locked;
    }

    // The window's check; the port, typed, always passes.
    auto checked = checkSettings(device, after);
    if (const auto* refused = std::get_if<Refusal>(&checked)) {
        if (refused->field == fieldInfo(Field::Card).key)
            return presentRefusal(*refused, device,
                                  fillIn(words("CommandLine", "现有管理卡 %1，请用 card 或 card10 给出新卡号"),
                                         {refused->value.empty() ? words("CommandLine", "（无）") : refused->value}));
        const FieldInfo* info = fieldByKey(refused->field);
        if (!info || info->kind != FieldKind::Address)
            return presentRefusal(*refused, device, words("CommandLine", "不是设备地址"));
        // An address the device never reported has no text; the texts are
        // shown side by side all the same.
        std::string addresses;
        std::string_view separator;
        for (const FieldInfo& address : kFields) {
            if (address.kind != FieldKind::Address)
                continue;
            addresses += separator;
            addresses += changeText(after, address.id);
            separator = " ";
        }
        return presentRefusal(fieldRefusal(info->id, device, addresses), device,
                              fillIn(words("CommandLine", "现有地址 %1"), {addresses}));
    }

    CheckedChange change;
    change.plan.device = std::string(device);
    change.plan.parameters = std::get<Settings>(std::move(checked));
    change.differences = fieldDifferences(current, changes);
    return change;
}

} // namespace korvane
