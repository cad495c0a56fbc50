#include "device_columns.h"

#include "form/field_values.h"
#include "form/wording.h"
#include "protocol/byte_bridge.h"
#include "protocol/hex.h"
#include "protocol/ipv4.h"
#include "protocol/utf8_text.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QStringList>

#include <algorithm>
#include <type_traits>
#include <utility>

namespace korvane {

namespace {

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

QStringList cardTexts(const DeviceRecord& record)
{
    QStringList cards;
    if (record.cardList)
        for (const std::uint32_t card : *record.cardList)
            cards.append(text(formatHex8(card)));
    return cards;
}

QStringList macTexts(const DeviceReading& reading)
{
    QStringList macs;
    for (const std::string& mac : reading.macs)
        macs.append(text(mac));
    return macs;
}

const TextBytes kTextBytes[] = {
    // One half alone is a cut address, as for the text.
    {"serverAddrHex", Field::ServerAddr,
     [](const DeviceRecord& r) { return r.serverAddrHigh ? heldBytes(r.settings.serverAddr) : std::nullopt; }},
    {"deviceIdHex", Field::DeviceId, [](const DeviceRecord& r) { return heldBytes(r.settings.deviceId); }},
};

QJsonValue optionalText(const std::optional<std::string>& value)
{
    if (!value)
        return QJsonValue::Undefined;
    return text(*value);
}

// A typed value as its text, made where the JSON, CSV and table show it.
template <typename Value>
QJsonValue optionalText(const std::optional<Value>& value)
{
    if (!value)
        return QJsonValue::Undefined;
    if constexpr (std::is_same_v<Value, std::uint32_t>)
        return text(formatHex8(*value));
    else
        return text(value->toString());
}

// A field of a device as the read found it.
QJsonValue fieldValue(const DeviceRecord& r, Field field)
{
    const Settings& s = r.settings;
    switch (fieldInfo(field).kind) {
    case FieldKind::Address: return optionalText(settingsValue<Ipv4>(s, field));
    case FieldKind::Text:
        // One half alone is a cut address: restored, it would cut the device's.
        if (const LayoutRow& row = *layoutRow(valueKey(field)); row.encoding == Encoding::SplitText && !(r.*row.parts.back()))
            return QJsonValue::Undefined;
        return optionalText(shownText(settingsValue<std::string>(s, field)));
    case FieldKind::Number: {
        const auto& number = settingsValue<std::uint16_t>(s, field);
        return number ? QJsonValue(static_cast<int>(*number)) : QJsonValue::Undefined;
    }
    case FieldKind::Card: return optionalText(settingsValue<std::uint32_t>(s, field));
    case FieldKind::Switch: {
        const auto& on = settingsValue<bool>(s, field);
        return on ? QJsonValue(*on) : QJsonValue::Undefined;
    }
    }
    return QJsonValue::Undefined;
}

} // namespace

QString plainText(const QJsonValue& value)
{
    if (value.isBool())
        return QString::fromLatin1(value.toBool() ? "true" : "false");
    if (value.isDouble())
        return QString::number(value.toInteger());
    if (value.isArray()) {
        QStringList items;
        for (const QJsonValue& item : value.toArray())
            items.append(item.toString());
        return items.join(QLatin1Char(' '));
    }
    return value.toString();
}

const QList<Column>& deviceColumns()
{
    static const QList<Column> list = [] {
        QList<Column> list{
            // The MACs of a shared address are too long for a cell; stderr names them.
            {QStringLiteral("source"), QCoreApplication::translate("Table", "设备地址"), [](const DeviceReading& r) { return QJsonValue(r.source); },
             [](const DeviceReading& r) {
                 return r.conflict ? r.source + QCoreApplication::translate("Table", "（地址冲突）") : r.source;
             }},
            {QStringLiteral("mac"), QStringLiteral("MAC"), [](const DeviceReading& r) { return optionalText(r.record.mac); }, {}},
        };
        for (const FieldInfo& info : kFields) {
            if (!hasOwnColumn(info))
                continue;
            Column column{QString::fromUtf8(info.key.data(), static_cast<qsizetype>(info.key.size())),
                          QString::fromStdString(words("Fields", info.label)),
                          [field = info.id](const DeviceReading& r) { return fieldValue(r.record, field); },
                          {}};
            if (info.kind == FieldKind::Switch)
                column.tableCell = [field = info.id](const DeviceReading& r) {
                    const QJsonValue value = fieldValue(r.record, field);
                    return value.isBool() ? QString::fromLatin1(value.toBool() ? "on" : "off") : QStringLiteral("-");
                };
            list.append(column);
        }
        // The table shows how many cards a device holds rather than 128 numbers.
        list.append({QStringLiteral("cardList"), QCoreApplication::translate("Table", "卡数"),
                     [](const DeviceReading& r) {
                         return r.record.cardList ? QJsonValue(QJsonArray::fromStringList(cardTexts(r.record)))
                                                  : QJsonValue(QJsonValue::Undefined);
                     },
                     [](const DeviceReading& r) {
                         if (!r.record.cardList)
                             return QStringLiteral("-");
                         const auto& cards = *r.record.cardList;
                         return QString::number(
                             std::count_if(cards.begin(), cards.end(), [](std::uint32_t c) { return c != 0; }));
                     },
                     {}, true, true,
                     [](const DeviceReading& r) -> std::optional<QByteArray> {
                         if (!r.record.cardList)
                             return std::nullopt;
                         QByteArray out;
                         out.reserve(12 * qsizetype(r.record.cardList->size()) + 2);
                         out += '[';
                         bool first = true;
                         for (const std::uint32_t card : *r.record.cardList) {
                             if (!std::exchange(first, false))
                                 out += ", ";
                             out += '"';
                             out += formatHex8(card);
                             out += '"';
                         }
                         out += ']';
                         return out;
                     }});
        list.append({QStringLiteral("complete"), QCoreApplication::translate("Table", "完整"),
                     [](const DeviceReading& r) { return QJsonValue(r.complete); },
                     [](const DeviceReading& r) { return r.complete ? QCoreApplication::translate("CommandLine", "是") : QCoreApplication::translate("CommandLine", "否"); }});
        // An address more than one device answers from: the CSV names the
        // MACs heard in one cell, JSON in a list of its own.
        list.append({QStringLiteral("conflict"), QCoreApplication::translate("Table", "地址冲突"),
                     [](const DeviceReading& r) { return r.conflict ? QJsonValue(true) : QJsonValue(QJsonValue::Undefined); },
                     {},
                     [](const DeviceReading& r) { return r.conflict ? macTexts(r).join(QLatin1Char(' ')) : QString(); },
                     false});
        // A text the device holds in another encoding than UTF-8 is shown
        // with replacement marks; its bytes beside it let restore write them.
        for (const TextBytes& bytes : textBytes())
            list.append({text(std::string(bytes.key)), {},
                         [held = bytes.held](const DeviceReading& r) {
                             const auto bytes = held(r.record);
                             return bytes ? QJsonValue(text(hexEncode(asBytes(*bytes)))) : QJsonValue(QJsonValue::Undefined);
                         },
                         {}, {}, false, false});
        // A device outside every network of the machine: the adapter it
        // answered on, which the tool sends to it through.
        Column otherSubnet{QStringLiteral("otherSubnet"), QCoreApplication::translate("Table", "其他子网（网卡）"),
                           [](const DeviceReading& r) { return r.otherSubnet.isEmpty() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(r.otherSubnet); },
                           {}};
        // The CSV's columns are what a plan or a spreadsheet reads back.
        otherSubnet.inTable = false;
        otherSubnet.inCsv = false;
        otherSubnet.inTableWhenUsed = true;
        list.append(otherSubnet);
        list.append({QStringLiteral("macs"), QStringLiteral("MAC"),
                     [](const DeviceReading& r) {
                         return r.conflict ? QJsonValue(QJsonArray::fromStringList(macTexts(r))) : QJsonValue(QJsonValue::Undefined);
                     },
                     {}, {}, false, false});
        return list;
    }();
    return list;
}

QString tableCell(const Column& column, const DeviceReading& reading)
{
    if (column.tableCell)
        return column.tableCell(reading);
    const QString value = plainText(column.value(reading));
    return value.isEmpty() ? QStringLiteral("-") : value;
}

std::span<const TextBytes> textBytes()
{
    return kTextBytes;
}

} // namespace korvane
