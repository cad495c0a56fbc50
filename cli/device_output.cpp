#include "device_output.h"

#include "form/fields.h"
#include "form/wording.h"
#include "protocol/byte_bridge.h"
#include "protocol/hex.h"
#include "protocol/ipv4.h"
#include "protocol/utf8_text.h"

#include "cli/console.h"
#include "cli/csv_cell.h"
#include "cli/mac_text.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QJsonValue>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <functional>
#include <type_traits>
#include <QCoreApplication>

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

// One column of the table, the CSV and the JSON, in the order they show.
struct Column {
    QString key;
    QString heading;  // table heading: the window's field labels
    std::function<QJsonValue(const DeviceReading&)> value;  // undefined: the block never came
    std::function<QString(const DeviceReading&)> tableCell;  // none: the value's text, "-" for nothing
    std::function<QString(const DeviceReading&)> csvCell = {};  // none: the value's text
    bool inTable = true;
    bool inCsv = true;
    // The value's JSON text (nothing: undefined), made straight from the
    // reading where making the value first costs too much (the 128 cards of
    // every device); none: the value's JSON.
    std::function<std::optional<QByteArray>(const DeviceReading&)> jsonText = {};
    // In the table only when some device has a value: a rare mark need not
    // widen every table.
    bool inTableWhenUsed = false;
};

// The texts a backup keeps as bytes beside the text, where they are not UTF-8.
struct TextBytes {
    std::string_view key;  // beside the field's own key
    Field field;
    std::optional<std::string> (*held)(const DeviceRecord&);
};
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
    switch (field) {
    case Field::Ip:
        return optionalText(r.settings.ip);
    case Field::Mask:
        return optionalText(r.settings.mask);
    case Field::Gateway:
        return optionalText(r.settings.gateway);
    case Field::Dns:
        return optionalText(r.settings.dns);
    case Field::ServerAddr:
        // One half alone is a cut address: restored, it would cut the device's.
        return r.serverAddrHigh ? optionalText(shownText(r.settings.serverAddr)) : QJsonValue::Undefined;
    case Field::ServerPort:
        return r.settings.serverPort ? QJsonValue(static_cast<int>(*r.settings.serverPort)) : QJsonValue::Undefined;
    case Field::DeviceId:
        return optionalText(shownText(r.settings.deviceId));
    case Field::Card:
    case Field::Card10:
        return optionalText(r.settings.card);
    case Field::Dhcp:
        return r.settings.dhcp ? QJsonValue(*r.settings.dhcp) : QJsonValue::Undefined;
    }
    return QJsonValue::Undefined;
}

// A value as a CSV cell: numbers in decimal, switches true or false, a list
// of cards separated by blanks; nothing is empty.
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

const QList<Column>& columns()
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
        for (const TextBytes& bytes : kTextBytes)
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

QString padded(const QString& value, int width)
{
    return value + QString(std::max(0, width - displayWidth(value)), QLatin1Char(' '));
}

bool isWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60)
        || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x20000 && c <= 0x3FFFD);
}

// A string as Qt's JSON writer puts it: quote, backslash and control
// characters escaped, the rest as UTF-8, a lone surrogate as \\u escape.
void appendJsonString(QByteArray& out, const QString& value)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    const QChar* const begin = value.constData();
    const QChar* const end = begin + value.size();
    for (const QChar* c = begin; c != end; ++c) {
        const char16_t u = c->unicode();
        if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\') {
            out += char(u);
            continue;
        }
        if (u < 0x80) {
            out += '\\';
            switch (u) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '\b': out += 'b'; break;
            case '\f': out += 'f'; break;
            case '\n': out += 'n'; break;
            case '\r': out += 'r'; break;
            case '\t': out += 't'; break;
            default:
                out += "u00";
                out += kHex[u >> 4];
                out += kHex[u & 0xF];
            }
            continue;
        }
        if (c->isHighSurrogate() && c + 1 != end && (c + 1)->isLowSurrogate()) {
            out += QStringView(c, 2).toUtf8();
            ++c;
            continue;
        }
        if (c->isSurrogate()) {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHex[(u >> shift) & 0xF];
            continue;
        }
        out += QStringView(c, 1).toUtf8();
    }
    out += '"';
}

// A value as devicesJsonText shows it: Qt's compact JSON, with a blank after
// the comma between two strings of a list. Values other than strings,
// switches, lists and whole numbers are left to Qt.
void appendJsonValue(QByteArray& out, const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        appendJsonString(out, value.toString());
        return;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QJsonValue::Double:
        if (const double number = value.toDouble(); !std::signbit(number) && number < 9007199254740992.0 && number == double(qint64(number))) {
            out += QByteArray::number(qint64(number));
            return;
        }
        break;
    case QJsonValue::Array: {
        out += '[';
        const QJsonArray items = value.toArray();
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i > 0)
                out += items[i - 1].isString() && items[i].isString() ? ", " : ",";
            appendJsonValue(out, items[i]);
        }
        out += ']';
        return;
    }
    default:
        break;
    }
    // A one-element array serialises any value with Qt's own writer.
    const QByteArray compact = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    out += compact.mid(1, compact.size() - 2);
}

bool isCardText(const QJsonValue& value)
{
    static const QRegularExpression eightHexDigits(QStringLiteral("^\\s*[0-9A-Fa-f]{8}\\s*$"));
    return value.isString() && eightHexDigits.match(value.toString()).hasMatch();
}

// A value as the JSON text has it.
QString jsonText(const QJsonValue& value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// The line of the nth occurrence of a key in the JSON text (QJsonDocument
// keeps no positions); line 1 when there are fewer.
int lineOfKey(const QByteArray& json, const QString& key, int nth)
{
    const QRegularExpression pattern(QStringLiteral("\"%1\"\\s*:").arg(QRegularExpression::escape(key)));
    const QString text = QString::fromUtf8(json);
    qsizetype at = -1;
    auto matches = pattern.globalMatch(text);
    for (int seen = 0; matches.hasNext() && seen < nth; ++seen)
        at = matches.next().capturedStart();
    if (at < 0)
        return 1;
    return static_cast<int>(text.left(at).count(QLatin1Char('\n'))) + 1;
}

} // namespace

int displayWidth(const QString& value)
{
    int width = 0;
    for (const char32_t c : value.toUcs4())
        width += isWide(c) ? 2 : (c < 0x20 || (c >= 0x300 && c <= 0x36F) ? 0 : 1);
    return width;
}

QStringList alignedLines(const QList<QStringList>& rows)
{
    QList<int> widths;
    for (const QStringList& row : rows)
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i == widths.size())
                widths.append(0);
            widths[i] = std::max(widths[i], displayWidth(row[i]));
        }
    QStringList lines;
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? padded(row[i], widths[i]) + QStringLiteral("  ") : row[i];
        lines.append(line);
    }
    return lines;
}

QJsonObject readingToJson(const DeviceReading& reading)
{
    QJsonObject object;
    for (const Column& column : columns()) {
        const QJsonValue value = column.value(reading);
        if (!value.isUndefined())
            object.insert(column.key, value);
    }
    return object;
}

QByteArray devicesJsonText(const QList<DeviceReading>& readings, int indent, bool macAlways)
{
    const QByteArray outer(indent, ' ');
    const QByteArray inner = outer + "    ";
    if (readings.isEmpty())
        return "[]";
    // Keys as JSON text, made once for every device.
    QList<QByteArray> keys;
    for (const Column& column : columns())
        keys.append(inner + '"' + column.key.toUtf8() + "\": ");
    QByteArray text = "[\n";
    text.reserve(readings.size() * 2048);
    for (qsizetype i = 0; i < readings.size(); ++i) {
        text += outer + "  {\n";
        bool first = true;
        for (qsizetype c = 0; c < columns().size(); ++c) {
            const Column& column = columns()[c];
            if (column.jsonText) {
                const std::optional<QByteArray> json = column.jsonText(readings[i]);
                if (!json)
                    continue;
                if (!std::exchange(first, false))
                    text += ",\n";
                text += keys[c] + *json;
                continue;
            }
            QJsonValue value = column.value(readings[i]);
            if (value.isUndefined() && macAlways && column.key == QLatin1String("mac"))
                value = QJsonValue::Null;
            if (value.isUndefined())
                continue;
            if (!std::exchange(first, false))
                text += ",\n";
            text += keys[c];
            appendJsonValue(text, value);
        }
        text += '\n' + outer + "  }" + (i + 1 < readings.size() ? ",\n" : "\n");
    }
    return text + outer + ']';
}

QByteArray formatReadings(const QList<DeviceReading>& readings, OutputFormat format)
{
    switch (format) {
    case OutputFormat::Json:
        return devicesJsonText(readings) + '\n';
    case OutputFormat::Csv: {
        QStringList lines;
        QStringList header;
        for (const Column& column : columns())
            if (column.inCsv)
                header.append(column.key);
        lines.append(header.join(QLatin1Char(',')));
        for (const DeviceReading& reading : readings) {
            QStringList cells;
            for (const Column& column : columns())
                if (column.inCsv)
                    cells.append(csvCell(column.csvCell ? column.csvCell(reading) : plainText(column.value(reading))));
            lines.append(cells.join(QLatin1Char(',')));
        }
        return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    }
    case OutputFormat::Table: {
        QList<const Column*> shown;
        for (const Column& column : columns()) {
            const bool used = column.inTableWhenUsed && std::any_of(readings.begin(), readings.end(), [&](const DeviceReading& r) {
                return !column.value(r).isUndefined();
            });
            if (column.inTable || used)
                shown.append(&column);
        }
        QList<QStringList> rows;
        QStringList header;
        for (const Column* column : shown)
            header.append(column->heading);
        rows.append(header);
        for (const DeviceReading& reading : readings) {
            QStringList cells;
            for (const Column* column : shown)
                cells.append(terminalText(tableCell(*column, reading)));
            rows.append(cells);
        }
        QString out;
        for (const QString& line : alignedLines(rows))
            out += line + QLatin1Char('\n');
        return out.toUtf8();
    }
    }
    return {};
}

std::variant<QList<SavedDevice>, QString> parseSavedDevices(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (document.isNull())
        return QCoreApplication::translate("CommandLine", "不是 JSON 文件：") + error.errorString();
    QJsonArray devices;
    if (document.isArray())
        devices = document.array();
    else if (document.isObject() && document.object().value(QStringLiteral("devices")).isArray())
        devices = document.object().value(QStringLiteral("devices")).toArray();
    else
        return QCoreApplication::translate("CommandLine", "找不到设备列表（devices）");

    QList<SavedDevice> saved;
    int cardsSeen = 0;  // entries with a card so far, to find the line of a bad one
    for (qsizetype i = 0; i < devices.size(); ++i) {
        const QString where = QCoreApplication::translate("CommandLine", "第 %1 个设备").arg(i + 1);
        if (!devices[i].isObject())
            return where + QCoreApplication::translate("CommandLine", "不是对象");
        const QJsonObject object = devices[i].toObject();
        SavedDevice device;
        const auto source = Ipv4::parse(object.value(QStringLiteral("source")).toString().toStdString());
        if (!source)
            return where + QCoreApplication::translate("CommandLine", "：source 不是设备地址");
        device.source = text(source->toString());
        const QJsonValue mac = object.value(QStringLiteral("mac"));
        if (mac.isString()) {
            const auto normalized = normalizedMacText(mac.toString().toStdString());
            if (!normalized)
                return where + QCoreApplication::translate("CommandLine", "（%1）：mac 不是 MAC：%2").arg(device.source, mac.toString());
            device.mac = text(*normalized);
        } else if (!mac.isUndefined() && !mac.isNull()) {
            return where + QCoreApplication::translate("CommandLine", "（%1）：mac 不是 MAC").arg(device.source);
        }

        device.conflict = object.value(QStringLiteral("conflict")) == QJsonValue(true);
        for (const QJsonValue& heard : object.value(QStringLiteral("macs")).toArray())
            device.macs.append(heard.toString());

        // An entry saved with a block missing may hold half a server address
        // (files of earlier versions kept the first half alone): restoring
        // it would cut the device's address.
        const bool incomplete = object.value(QStringLiteral("complete")) == QJsonValue(false);
        for (const FieldInfo& info : kFields) {
            if (!hasOwnColumn(info))
                continue;
            const QString key = QString::fromUtf8(info.key.data(), static_cast<qsizetype>(info.key.size()));
            const QJsonValue value = object.value(key);
            if (value.isUndefined() || (incomplete && info.id == Field::ServerAddr))
                continue;
            // The bytes beside a text stand for it: the text shows them with
            // replacement marks, which are not what the device held.
            const auto* bytes = std::find_if(std::begin(kTextBytes), std::end(kTextBytes),
                                             [&](const TextBytes& b) { return b.field == info.id; });
            if (bytes != std::end(kTextBytes) && object.contains(text(std::string(bytes->key)))) {
                const QJsonValue hexValue = object.value(text(std::string(bytes->key)));
                const auto decoded = hexValue.isString() ? hexDecode(hexValue.toString().toStdString()) : std::nullopt;
                if (!decoded || decoded->size() > info.limit
                    || std::find(decoded->begin(), decoded->end(), std::uint8_t{0}) != decoded->end())
                    return where + QCoreApplication::translate("CommandLine", "（%1）：%2 不是 %3 字节以内的十六进制文本")
                        .arg(device.source, text(std::string(bytes->key)))
                        .arg(info.limit);
                const std::string held(asChars(*decoded));
                (info.id == Field::ServerAddr ? device.values.serverAddr : device.values.deviceId) = held;
                continue;
            }
            // A card is kept as text: a number would lose its leading zeros
            // and tell nothing of whether it was meant in hexadecimal.
            if (info.kind == FieldKind::Card)
                ++cardsSeen;
            if (info.kind == FieldKind::Card && !isCardText(value))
                return QCoreApplication::translate("CommandLine", "第 %1 行：%2 须是 8 位十六进制数字的字符串，如 \"0000ABCD\"：%3（%4）")
                    .arg(lineOfKey(json, key, cardsSeen))
                    .arg(key, jsonText(value), device.source);
            // A card number of 0 was never set and cannot be written back:
            // the device keeps the card it has.
            bool isNumber = false;
            if (info.kind == FieldKind::Card && value.toString().toUInt(&isNumber, 16) == 0 && isNumber)
                continue;
            QString valueText;
            if (value.isString())
                valueText = value.toString();
            else if (value.isDouble())
                valueText = QString::number(value.toDouble(), 'g', 17);
            else if (value.isBool())
                valueText = QString::fromLatin1(value.toBool() ? "on" : "off");
            else
                return where + QCoreApplication::translate("CommandLine", "：%1 的值不对").arg(key);
            if (!setChangeField(device.values, info.id, valueText.toStdString()))
                return where + QCoreApplication::translate("CommandLine", "（%1）：").arg(device.source)
                     + text(refusalText(fieldRefusal(info.id, info.key, valueText.toStdString())));
        }
        saved.append(device);
    }
    return saved;
}

} // namespace korvane
