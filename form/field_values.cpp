/*
 * Converts field values between text and the typed optionals in Settings, choosing the parser or
 * formatter by the field's kind and reaching the member through the pointer in its layout row.
 * setChangeField and changeText are the strict pair, which applies the limits and drops the blanks
 * the write drops. setFormText and formText serve the window and fall back on that pair, except
 * for texts, switches and a missing ten-digit card, which they treat in their own way.
 */
#include "field_values.h"

#include "form/card_number.h"
#include "form/port_value.h"
#include "form/text_util.h"
#include "protocol/device_record.h"
#include "protocol/utf8_text.h"

#include <algorithm>
#include <type_traits>
#include <variant>

namespace korvane {

namespace {

// Blanks around the word and the case of ASCII letters do not matter, so " Yes " gives true. An
// empty text is neither on nor off and gives nothing.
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
    // A valid prefix shorter than the text means a broken sequence. The limit counts bytes, so 12
    // leaves room for four Chinese characters of three bytes each.
    if (utf8Prefix(text, text.size()).size() != text.size() || text.size() > maxBytes)
        return std::nullopt;
    return std::string(text);
}

} // namespace

void putChanges(Settings& settings, const Settings& changes)
{
    for (const LayoutRow& row : kLayout)
        std::visit(
            [&](auto slot) {
                // Rows holding std::monostate have no member in Settings; the test must be made at
                // compile time because changes.*slot would not compile for them.
                if constexpr (!std::is_same_v<decltype(slot), std::monostate>) {
                    const auto& changed = changes.*slot;
                    auto& held = settings.*slot;
                    if constexpr (std::is_same_v<std::decay_t<decltype(changed)>, std::optional<std::string>>) {
                        if (changed)
                            held = storedText(*changed, held.value_or(std::string()));
                    } else if (changed) {
                        held = changed;
                    }
                }
            },
            row.value);
}

std::string_view valueKey(Field field)
{
    const FieldInfo& info = fieldInfo(field);
    return info.kind == FieldKind::Card ? fieldInfo(Field::Card).key : info.key;
}

namespace {

const LayoutRow& valueRow(Field field)
{
    // Needs a layout row for the field's key, as the pointer is dereferenced directly. Going
    // through valueKey sends Card10 to the row "card".
    return *layoutRow(valueKey(field));
}

// Value must be exactly the type the layout row holds; with another type std::get throws
// std::bad_variant_access.
template <typename Value>
std::optional<Value>& member(Settings& settings, Field field)
{
    return settings.*std::get<std::optional<Value> Settings::*>(valueRow(field).value);
}

template <typename Value>
const std::optional<Value>& member(const Settings& settings, Field field)
{
    return settingsValue<Value>(settings, field);
}

// The write sends a text of one block without surrounding blanks; so is it checked and shown.
bool sentTrimmed(Field field)
{
    return valueRow(field).encoding == Encoding::Text;
}

template <typename Value>
bool store(Settings& changes, Field field, std::optional<Value> parsed)
{
    // A failed parse leaves a value stored earlier in place.
    if (parsed)
        member<Value>(changes, field) = std::move(parsed);
    return parsed.has_value();
}

} // namespace

bool setChangeField(Settings& changes, Field field, std::string_view text)
{
    switch (fieldInfo(field).kind) {
    case FieldKind::Address: return store(changes, field, Ipv4::parse(text));
    case FieldKind::Text:
        // Trimming comes before the length check, so 12 bytes with a blank on either side still
        // fit a limit of 12 in a field that is sent trimmed.
        return store(changes, field, parseText(sentTrimmed(field) ? trimWhiteSpace(text) : text, fieldInfo(field).limit));
    case FieldKind::Number: return store(changes, field, parseWholePort(text));
    case FieldKind::Card: return store(changes, field, parseCardForWrite(text, field == Field::Card10));
    case FieldKind::Switch: return store(changes, field, parseSwitch(text));
    }
    return false;
}

std::string changeText(const Settings& changes, Field field)
{
    // The value argument only carries the type that selects the member; its content is not read.
    const auto text = [&](auto value, auto format) {
        const auto& held = member<decltype(value)>(changes, field);
        return held ? format(*held) : std::string();
    };
    switch (fieldInfo(field).kind) {
    case FieldKind::Address: return text(Ipv4{}, [](const Ipv4& address) { return address.toString(); });
    case FieldKind::Text:
        return text(std::string(), [&](const std::string& bytes) {
            return std::string(sentTrimmed(field) ? trimWhiteSpace(bytes) : bytes);
        });
    case FieldKind::Number: return text(std::uint16_t{}, [](std::uint16_t port) { return std::to_string(port); });
    // Both forms come from the same stored number: 0x12345678 is shown as "12345678" or, in ten
    // digits, as "0305419896".
    case FieldKind::Card: return text(std::uint32_t{}, field == Field::Card10 ? cardDecimalText : formatHex8);
    case FieldKind::Switch: return text(false, [](bool on) { return std::string(on ? "on" : "off"); });
    }
    return {};
}

void setFormText(Settings& settings, Field field, std::string_view text, const Settings& filledFrom)
{
    switch (fieldInfo(field).kind) {
    case FieldKind::Text:
        member<std::string>(settings, field) = storedText(text, member<std::string>(filledFrom, field).value_or(std::string()));
        return;
    // A box is on or off, whatever else its text says.
    case FieldKind::Switch: member<bool>(settings, field) = text == "on"; return;
    // The result can be dropped because a refused text stores nothing: checkWrite starts from
    // empty settings, and checkSettings then refuses the absent value.
    default: setChangeField(settings, field, text); return;
    }
}

std::string formText(const Settings& settings, Field field)
{
    if (fieldInfo(field).kind == FieldKind::Text)
        return shownText(member<std::string>(settings, field)).value_or(std::string());
    // Without a card the ten-digit form still shows the number 0.
    if (field == Field::Card10)
        return cardDecimalText(settings.card.value_or(0));
    return changeText(settings, field);
}

} // namespace korvane
