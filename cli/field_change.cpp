/*
 * Turns the text of an option or plan column into a typed value inside FieldChanges. One table
 * ties each field to its option, column and error message, and lookups by field or by column both
 * read it. setChangeField() picks the parser for the field and assigns only after parsing
 * succeeds, so a refused text leaves earlier values as they were and the caller can report it
 * through refusalMessage().
 */
#include "field_change.h"

#include "form/card_number.h"
#include "protocol/ipv4.h"
#include "form/text_util.h"
#include "protocol/utf8_text.h"
#include "form/wording.h"
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <charconv>

namespace korvane {

namespace {

// Rows must stand in the order of ChangeField, because changeFieldInfo() uses the enumerator as
// the index: Gateway is 2 and so must be the third row. A new field needs its row at the matching
// place.
constexpr std::array<ChangeFieldInfo, 10> kFields{{
    {ChangeField::Ip, "--ip", "ip", QT_TRANSLATE_NOOP("CommandLine", "ip地址错误")},
    {ChangeField::Mask, "--mask", "mask", QT_TRANSLATE_NOOP("CommandLine", "ip地址错误")},
    {ChangeField::Gateway, "--gateway", "gateway", QT_TRANSLATE_NOOP("CommandLine", "ip地址错误")},
    {ChangeField::Dns, "--dns", "dns", QT_TRANSLATE_NOOP("CommandLine", "ip地址错误")},
    {ChangeField::ServerAddr, "--server-addr", "serverAddr", QT_TRANSLATE_NOOP("CommandLine", "服务器地址错误")},
    {ChangeField::ServerPort, "--server-port", "serverPort", QT_TRANSLATE_NOOP("CommandLine", "端口错误")},
    {ChangeField::DeviceId, "--device-id", "deviceId", QT_TRANSLATE_NOOP("CommandLine", "设备编号错误")},
    {ChangeField::Card, "--card", "card", QT_TRANSLATE_NOOP("CommandLine", "卡号错误")},
    {ChangeField::Card10, "--card10", "card10", QT_TRANSLATE_NOOP("CommandLine", "卡号错误")},
    {ChangeField::Dhcp, "--dhcp", "dhcp", QT_TRANSLATE_NOOP("CommandLine", "DHCP 错误")},
}};

std::optional<bool> parseSwitch(std::string_view text)
{
    std::string lowered(trimBlanks(text));
    // Lowers A to Z only, whatever the locale: " ON " is trimmed, becomes "on" and gives true. A
    // word in neither list gives no value, not false.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    if (lowered == "on" || lowered == "1" || lowered == "true" || lowered == "yes")
        return true;
    if (lowered == "off" || lowered == "0" || lowered == "false" || lowered == "no")
        return false;
    return std::nullopt;
}

std::optional<std::uint16_t> parseStrictPort(std::string_view text)
{
    text = trimBlanks(text);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is not a digit, so "80a" is caught by the end
    // check. 70000 fits an unsigned and needs the range check; a number too big for unsigned is
    // caught by the error code.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// Whole valid UTF-8 of at most maxChars characters.
std::optional<std::string> parseText(std::string_view text, std::size_t maxChars)
{
    // A prefix shorter than the text means the text is not whole valid UTF-8; it is refused, not
    // shortened.
    if (utf8Prefix(text, text.size()).size() != text.size() || utf8Length(text) > maxChars)
        return std::nullopt;
    return std::string(text);
}

} // namespace

std::span<const ChangeFieldInfo> changeFields()
{
    return kFields;
}

// The index is not checked, so field must be one of the named enumerators.
const ChangeFieldInfo& changeFieldInfo(ChangeField field)
{
    return kFields[static_cast<std::size_t>(field)];
}

// The match is exact, case included; an unknown column gives no value.
std::optional<ChangeField> changeFieldFromColumn(std::string_view column)
{
    for (const auto& info : kFields)
        if (info.column == column)
            return info.field;
    return std::nullopt;
}

bool setChangeField(FieldChanges& changes, ChangeField field, std::string_view text)
{
    // Shared by the four address fields; target keeps its old value when the text does not parse.
    const auto address = [&](std::optional<Ipv4>& target) {
        const auto parsed = Ipv4::parse(text);
        if (parsed)
            target = parsed;
        return parsed.has_value();
    };
    switch (field) {
    case ChangeField::Ip:
        return address(changes.ip);
    case ChangeField::Mask:
        return address(changes.mask);
    case ChangeField::Gateway:
        return address(changes.gateway);
    case ChangeField::Dns:
        return address(changes.dns);
    case ChangeField::ServerAddr: {
        const auto parsed = parseText(text, kServerAddrMaxChars);
        if (parsed)
            changes.serverAddr = parsed;
        return parsed.has_value();
    }
    case ChangeField::ServerPort: {
        const auto parsed = parseStrictPort(text);
        if (parsed)
            changes.serverPort = parsed;
        return parsed.has_value();
    }
    case ChangeField::DeviceId: {
        // The write sends the ID without surrounding blanks; so is it checked.
        const auto parsed = parseText(trimBlanks(text), kDeviceIdMaxChars);
        if (parsed)
            changes.deviceId = parsed;
        return parsed.has_value();
    }
    case ChangeField::Card:
    // Both spellings fill changes.card, so when both are given the later call wins. The flag
    // chooses the base: the digits 00000010 are 16 in hexadecimal and 10 in decimal.
    case ChangeField::Card10: {
        const auto parsed = parseCardForWrite(text, field == ChangeField::Card10);
        if (parsed)
            changes.card = parsed;
        return parsed.has_value();
    }
    case ChangeField::Dhcp: {
        const auto parsed = parseSwitch(text);
        if (parsed)
            changes.dhcp = parsed;
        return parsed.has_value();
    }
    }
    return false;
}

// The four address fields share one message and the two card fields another, so where is what
// tells the user which value was refused.
std::string refusalMessage(ChangeField field, std::string_view where, std::string_view value)
{
    return fillIn(words("CommandLine", "%1：%2 %3"), {words("CommandLine", changeFieldInfo(field).error), where, value});
}

} // namespace korvane
