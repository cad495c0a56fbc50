#include "site_file.h"

#include "cli/console.h"
#include "cli/device_columns.h"
#include "cli/json_text.h"
#include "cli/mac_text.h"
#include "form/refusal.h"
#include "protocol/byte_bridge.h"
#include "protocol/hex.h"
#include "protocol/ipv4.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace korvane {

namespace {

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

bool isCardText(const QJsonValue& value)
{
    static const QRegularExpression eightHexDigits(QStringLiteral("^\\s*[0-9A-Fa-f]{8}\\s*$"));
    return value.isString() && eightHexDigits.match(value.toString()).hasMatch();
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
            const auto bytes = std::find_if(textBytes().begin(), textBytes().end(),
                                            [&](const TextBytes& b) { return b.field == info.id; });
            if (bytes != textBytes().end() && object.contains(text(std::string(bytes->key)))) {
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


std::optional<QByteArray> readInputFile(const QString& path, const QString& what)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        printError(QCoreApplication::translate("CommandLine", "无法读取%1：%2（%3）").arg(what, path, file.errorString()));
        return std::nullopt;
    }
    return file.readAll();
}

std::optional<QList<SavedDevice>> readSiteFile(const QString& path)
{
    const auto text = readInputFile(path, QCoreApplication::translate("CommandLine", "备份文件"));
    if (!text)
        return std::nullopt;
    auto parsed = parseSavedDevices(*text);
    if (const auto* failure = std::get_if<QString>(&parsed)) {
        printError(QCoreApplication::translate("CommandLine", "%1：%2").arg(path, *failure));
        return std::nullopt;
    }
    return std::get<QList<SavedDevice>>(std::move(parsed));
}

} // namespace korvane
