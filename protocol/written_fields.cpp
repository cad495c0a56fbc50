#include "written_fields.h"

#include "ipv4.h"
#include "parameter_layout.h"
#include "utf8_text.h"

namespace korvane {

namespace {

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

template <typename Value>
const std::optional<Value>& readValue(const DeviceRecord& record, const LayoutRow& row)
{
    return record.settings.*std::get<std::optional<Value> Settings::*>(row.value);
}

template <typename Value>
Value writtenValue(const Settings& settings, const LayoutRow& row)
{
    return (settings.*std::get<std::optional<Value> Settings::*>(row.value)).value_or(Value{});
}

// The row's value as read and as written; none for a value never written.
std::optional<WrittenField> texts(const LayoutRow& row, const DeviceRecord& read, const Settings& after)
{
    const auto address = [](const Ipv4& value) { return value.toString(); };
    const auto number = [](std::uint16_t value) { return std::to_string(value); };
    switch (row.encoding) {
    case Encoding::Mac: return std::nullopt;
    case Encoding::Ipv4:
        return WrittenField{row.key, textOf(readValue<Ipv4>(read, row), address),
                            address(writtenValue<Ipv4>(after, row))};
    case Encoding::Le16:
        return WrittenField{row.key, textOf(readValue<std::uint16_t>(read, row), number),
                            number(writtenValue<std::uint16_t>(after, row))};
    case Encoding::Le32:
        return WrittenField{row.key, textOf(readValue<std::uint32_t>(read, row), formatHex8),
                            formatHex8(writtenValue<std::uint32_t>(after, row))};
    case Encoding::Flag:
        return WrittenField{row.key, textOf(readValue<bool>(read, row), onOff), onOff(writtenValue<bool>(after, row))};
    case Encoding::Text: {
        // The device's bytes, blanks around them left out.
        const auto trimmed = [](std::string_view text) { return std::string(trimWhiteSpace(text)); };
        return WrittenField{row.key, textOf(readValue<std::string>(read, row), trimmed),
                            trimmed(writtenValue<std::string>(after, row))};
    }
    case Encoding::SplitText:
        return WrittenField{row.key, readValue<std::string>(read, row), writtenValue<std::string>(after, row)};
    }
    return std::nullopt;
}

} // namespace

std::vector<WrittenField> writtenFields(const DeviceRecord* before, const Settings& after)
{
    const DeviceRecord none;
    const DeviceRecord& read = before ? *before : none;
    std::vector<WrittenField> changed;
    for (const LayoutRow& row : kLayout)
        if (const auto field = texts(row, read, after); field && field->before != field->after)
            changed.push_back(*field);
    return changed;
}

} // namespace korvane
