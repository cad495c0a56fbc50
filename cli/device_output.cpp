#include "device_output.h"

#include "protocol/ipv4.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>

#include <algorithm>
#include <functional>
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

struct Column {
    const char* key;
    const char* heading;  // table heading: the window's field labels, translated at use (context "Table")
    std::function<std::optional<QString>(const DeviceReading&)> value;
};

std::optional<QString> optionalText(const std::optional<std::string>& value)
{
    if (!value)
        return std::nullopt;
    return text(*value);
}

const QList<Column>& columns()
{
    static const QList<Column> list{
        {"source", QT_TRANSLATE_NOOP("Table", "设备地址"), [](const DeviceReading& r) { return std::optional(r.source); }},
        {"mac", "MAC", [](const DeviceReading& r) { return optionalText(r.record.mac); }},
        {"ip", QT_TRANSLATE_NOOP("Table", "IP 地址"), [](const DeviceReading& r) { return optionalText(r.record.addr); }},
        {"mask", "Mask", [](const DeviceReading& r) { return optionalText(r.record.mask); }},
        {"gateway", QT_TRANSLATE_NOOP("Table", "网关"), [](const DeviceReading& r) { return optionalText(r.record.gateway); }},
        {"dns", "DNS", [](const DeviceReading& r) { return optionalText(r.record.dns); }},
        {"serverAddr", QT_TRANSLATE_NOOP("Table", "服务器地址"), [](const DeviceReading& r) { return optionalText(r.record.serverAddr()); }},
        {"serverPort", QT_TRANSLATE_NOOP("Table", "端口"),
         [](const DeviceReading& r) {
             return r.record.port ? std::optional(QString::number(*r.record.port)) : std::nullopt;
         }},
        {"deviceId", QT_TRANSLATE_NOOP("Table", "设备编号"), [](const DeviceReading& r) { return optionalText(r.record.deviceId); }},
        {"card", QT_TRANSLATE_NOOP("Table", "管理卡"), [](const DeviceReading& r) { return optionalText(r.record.mCard); }},
        {"dhcp", "DHCP",
         [](const DeviceReading& r) {
             return r.record.dhcp ? std::optional(QString::fromLatin1(*r.record.dhcp ? "true" : "false")) : std::nullopt;
         }},
        {"cardList", QT_TRANSLATE_NOOP("Table", "卡数"),
         [](const DeviceReading& r) {
             return r.record.cardList ? std::optional(cardTexts(r.record).join(QLatin1Char(' '))) : std::nullopt;
         }},
        {"complete", QT_TRANSLATE_NOOP("Table", "完整"),
         [](const DeviceReading& r) { return std::optional(QString::fromLatin1(r.complete ? "true" : "false")); }},
    };
    return list;
}

// The table shows how many cards a device holds rather than 128 numbers.
QString tableCell(const Column& column, const DeviceReading& reading)
{
    const QString key = QString::fromLatin1(column.key);
    if (key == QLatin1String("cardList")) {
        if (!reading.record.cardList)
            return QStringLiteral("-");
        const auto& cards = *reading.record.cardList;
        return QString::number(std::count_if(cards.begin(), cards.end(), [](std::uint32_t c) { return c != 0; }));
    }
    if (key == QLatin1String("dhcp"))
        return reading.record.dhcp ? QString::fromLatin1(*reading.record.dhcp ? "on" : "off") : QStringLiteral("-");
    if (key == QLatin1String("complete"))
        return reading.complete ? QCoreApplication::translate("CommandLine", "是") : QCoreApplication::translate("CommandLine", "否");
    const auto value = column.value(reading);
    return value && !value->isEmpty() ? *value : QStringLiteral("-");
}

QString csvCell(const QString& value)
{
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\n'))
        && !value.contains(QLatin1Char('\r')))
        return value;
    QString quoted = value;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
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

} // namespace

int displayWidth(const QString& value)
{
    int width = 0;
    for (const char32_t c : value.toUcs4())
        width += isWide(c) ? 2 : (c < 0x20 || (c >= 0x300 && c <= 0x36F) ? 0 : 1);
    return width;
}

QJsonObject readingToJson(const DeviceReading& reading)
{
    QJsonObject object;
    const DeviceRecord& r = reading.record;
    object.insert(QStringLiteral("source"), reading.source);
    const auto put = [&](const char* key, const std::optional<std::string>& value) {
        if (value)
            object.insert(QLatin1String(key), text(*value));
    };
    put("mac", r.mac);
    put("ip", r.addr);
    put("mask", r.mask);
    put("gateway", r.gateway);
    put("dns", r.dns);
    put("serverAddr", r.serverAddr());
    if (r.port)
        object.insert(QStringLiteral("serverPort"), static_cast<int>(*r.port));
    put("deviceId", r.deviceId);
    put("card", r.mCard);
    if (r.dhcp)
        object.insert(QStringLiteral("dhcp"), *r.dhcp);
    if (r.cardList)
        object.insert(QStringLiteral("cardList"), QJsonArray::fromStringList(cardTexts(r)));
    object.insert(QStringLiteral("complete"), reading.complete);
    return object;
}

QByteArray devicesJsonText(const QList<DeviceReading>& readings, int indent)
{
    static const char* const keys[] = {"source", "mac", "ip", "mask", "gateway", "dns", "serverAddr",
                                       "serverPort", "deviceId", "card", "dhcp", "cardList", "complete"};
    const QByteArray outer(indent, ' ');
    const QByteArray inner = outer + "    ";
    if (readings.isEmpty())
        return "[]";
    QByteArray text = "[\n";
    for (qsizetype i = 0; i < readings.size(); ++i) {
        const QJsonObject object = readingToJson(readings[i]);
        QList<QByteArray> lines;
        for (const char* key : keys) {
            const QJsonValue value = object.value(QLatin1String(key));
            if (value.isUndefined())
                continue;
            // A one-element array serialises any value with Qt's escaping.
            QByteArray compact = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
            compact = compact.mid(1, compact.size() - 2);
            if (value.isArray())
                compact.replace("\",\"", "\", \"");
            lines.append(inner + '"' + key + "\": " + compact);
        }
        text += outer + "  {\n" + lines.join(",\n") + '\n' + outer + "  }" + (i + 1 < readings.size() ? ",\n" : "\n");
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
            header.append(QString::fromLatin1(column.key));
        lines.append(header.join(QLatin1Char(',')));
        for (const DeviceReading& reading : readings) {
            QStringList cells;
            for (const Column& column : columns())
                cells.append(csvCell(column.value(reading).value_or(QString())));
            lines.append(cells.join(QLatin1Char(',')));
        }
        return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    }
    case OutputFormat::Table: {
        QList<QStringList> rows;
        QStringList header;
        for (const Column& column : columns())
            header.append(QCoreApplication::translate("Table", column.heading));
        rows.append(header);
        for (const DeviceReading& reading : readings) {
            QStringList cells;
            for (const Column& column : columns())
                cells.append(tableCell(column, reading));
            rows.append(cells);
        }
        QList<int> widths(header.size(), 0);
        for (const QStringList& row : rows)
            for (qsizetype i = 0; i < row.size(); ++i)
                widths[i] = std::max(widths[i], displayWidth(row[i]));
        QString out;
        for (const QStringList& row : rows) {
            QString line;
            for (qsizetype i = 0; i < row.size(); ++i)
                line += i + 1 < row.size() ? padded(row[i], widths[i]) + QStringLiteral("  ") : row[i];
            out += line + QLatin1Char('\n');
        }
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

        const auto take = [&](const char* key, ChangeField field, const QJsonValue& value) -> std::optional<QString> {
            QString valueText;
            if (value.isString())
                valueText = value.toString();
            else if (value.isDouble())
                valueText = QString::number(value.toDouble(), 'g', 17);
            else if (value.isBool())
                valueText = QString::fromLatin1(value.toBool() ? "on" : "off");
            else
                return where + QCoreApplication::translate("CommandLine", "：%1 的值不对").arg(QLatin1String(key));
            if (!setChangeField(device.values, field, valueText.toStdString()))
                return where + QCoreApplication::translate("CommandLine", "（%1）：").arg(device.source)
                     + text(refusalMessage(field, key, valueText.toStdString()));
            return std::nullopt;
        };
        const struct {
            const char* key;
            ChangeField field;
        } keys[] = {
            {"ip", ChangeField::Ip},
            {"mask", ChangeField::Mask},
            {"gateway", ChangeField::Gateway},
            {"dns", ChangeField::Dns},
            {"serverAddr", ChangeField::ServerAddr},
            {"serverPort", ChangeField::ServerPort},
            {"deviceId", ChangeField::DeviceId},
            {"card", ChangeField::Card},
            {"dhcp", ChangeField::Dhcp},
        };
        for (const auto& [key, field] : keys) {
            const QJsonValue value = object.value(QLatin1String(key));
            if (value.isUndefined())
                continue;
            // A card number of 0 was never set and cannot be written back:
            // the device keeps the card it has.
            bool isNumber = false;
            if (field == ChangeField::Card && value.toString().toUInt(&isNumber, 16) == 0 && isNumber)
                continue;
            if (const auto failure = take(key, field, value))
                return *failure;
        }
        saved.append(device);
    }
    return saved;
}

} // namespace korvane
