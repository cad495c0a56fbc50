/*
 * Turns the result of a site comparison into a table, JSON or CSV. formatDrift() picks the format,
 * and the builders return UTF-8 bytes ready to print. They share one convention that is easy to
 * get backwards: a FieldDifference describes what a restore would do, so its before is the
 * device's present value and its after the saved one. differencesJson() leaves the names of the
 * two sides to its caller.
 */
#include "drift_output.h"

#include "cli/console.h"
#include "cli/csv_cell.h"
#include "cli/text_table.h"
#include "platform/change_log.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace korvane {

namespace {

QString text(std::string_view utf8)
{
    // The length is passed along because a string_view need not end in a null byte.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QJsonValue orNull(const QString& value)
{
    // Gives a script null for an unknown address or MAC, rather than an empty string it might take
    // for a value.
    return value.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(value);
}

// A field's value typed as the change log types it; an empty text was never read.
QJsonValue typed(std::string_view key, const std::string& value)
{
    return ChangeLog::fieldValue(key, value.empty() ? std::nullopt : std::optional(value));
}

QString orNone(const std::string& value)
{
    return value.empty() ? QCoreApplication::translate("CommandLine", "（无）") : terminalText(value);
}

QByteArray driftTable(const QList<DeviceDrift>& drift)
{
    QList<QStringList> rows;
    // One slot for each of the nine statuses handled below, indexed by the enum's value. A new
    // status needs a larger array as well as a new case, or the increment would write past the
    // end.
    int counts[9] = {};
    for (const DeviceDrift& device : drift) {
        ++counts[static_cast<int>(device.status)];
        const QString mac = device.mac.isEmpty() ? QCoreApplication::translate("CommandLine", "（无 MAC）") : device.mac;
        switch (device.status) {
        // Counted for the summary but given no row, so a site without differences prints the
        // summary alone.
        case DriftStatus::Same:
            break;
        case DriftStatus::Changed:
            // The arguments are swapped on purpose to read saved → now: with before 9000 (on the
            // device) and after 8136 (in the file), the row says "8136 → 9000".
            for (const FieldDifference& difference : device.differences)
                rows.append({mac, device.address,
                             QStringLiteral("%1: %2 → %3").arg(text(difference.column), orNone(difference.after), orNone(difference.before))});
            break;
        case DriftStatus::Missing:
            // A device that did not answer has no current address to show, so the row gives the
            // one from the file.
            rows.append({mac, device.savedAddress, QCoreApplication::translate("CommandLine", "没有应答（备份里的设备）")});
            break;
        case DriftStatus::Conflict:
            rows.append({mac, device.address, QCoreApplication::translate("CommandLine", "地址冲突，没有比较")});
            break;
        case DriftStatus::Ambiguous:
            rows.append({mac, device.address, QCoreApplication::translate("CommandLine", "同一 MAC 从多个地址应答，没有比较")});
            break;
        case DriftStatus::SavedConflict:
            rows.append({mac, device.savedAddress, QCoreApplication::translate("CommandLine", "备份时地址冲突，没有比较")});
            break;
        case DriftStatus::Incomplete:
            rows.append({mac, device.address, QCoreApplication::translate("CommandLine", "应答不完整，没有比较")});
            break;
        case DriftStatus::NoMac:
            rows.append({mac, device.savedAddress, QCoreApplication::translate("CommandLine", "备份里没有 MAC，没有比较")});
            break;
        case DriftStatus::New:
            rows.append({mac, device.address, QCoreApplication::translate("CommandLine", "备份里没有这台设备")});
            break;
        }
    }
    QString out;
    for (const QString& line : alignedLines(rows))
        out += line + QLatin1Char('\n');
    // Entries other than New stand for devices in the file. With 10 entries of which 2 are New, 8
    // are saved, and the same, changed, missing and uncompared counts printed after it add up to
    // 8.
    const int saved = static_cast<int>(drift.size()) - counts[static_cast<int>(DriftStatus::New)];
    out += QCoreApplication::translate("CommandLine", "备份里 %1 台设备：%2 台相同，%3 台有差异，%4 台没有应答，%5 台没有比较；另有 %6 台备份里没有的设备\n")
               .arg(saved)
               .arg(counts[static_cast<int>(DriftStatus::Same)])
               .arg(counts[static_cast<int>(DriftStatus::Changed)])
               .arg(counts[static_cast<int>(DriftStatus::Missing)])
               .arg(counts[static_cast<int>(DriftStatus::Conflict)] + counts[static_cast<int>(DriftStatus::Ambiguous)]
                    + counts[static_cast<int>(DriftStatus::SavedConflict)] + counts[static_cast<int>(DriftStatus::Incomplete)]
                    + counts[static_cast<int>(DriftStatus::NoMac)])
               .arg(counts[static_cast<int>(DriftStatus::New)]);
    return out.toUtf8();
}

QByteArray driftJson(const QList<DeviceDrift>& drift)
{
    QJsonArray devices;
    for (const DeviceDrift& device : drift) {
        // The key for before is "now" and the key for after is "saved", for the same reason the
        // table swaps its arguments.
        const QJsonObject fields = differencesJson(device.differences, QStringLiteral("now"), QStringLiteral("saved"));
        devices.append(QJsonObject{
            {QStringLiteral("mac"), orNull(device.mac)},
            {QStringLiteral("address"), orNull(device.address)},
            {QStringLiteral("savedAddress"), orNull(device.savedAddress)},
            {QStringLiteral("status"), driftStatusKey(device.status)},
            {QStringLiteral("fields"), fields},
        });
    }
    return QJsonDocument(devices).toJson(QJsonDocument::Indented);
}

QByteArray driftCsv(const QList<DeviceDrift>& drift)
{
    QString out = QStringLiteral("mac,address,savedAddress,status,field,saved,now\n");
    // The four cells built here and the three in rest make up the seven columns of the header, so
    // callers must pass exactly three.
    const auto row = [&out](const DeviceDrift& device, const QStringList& rest) {
        QStringList cells{device.mac, device.address, device.savedAddress, driftStatusKey(device.status)};
        cells += rest;
        // Escaping is done per cell, before the join, which itself protects nothing.
        for (QString& cell : cells)
            cell = csvCell(cell);
        out += cells.join(QLatin1Char(',')) + QLatin1Char('\n');
    };
    for (const DeviceDrift& device : drift) {
        // A device without field differences still gets a row, with the last three cells empty.
        // Unlike the table, the CSV thus lists unchanged devices too, and its status column tells
        // why there are no fields.
        if (device.differences.empty())
            row(device, {{}, {}, {}});
        for (const FieldDifference& difference : device.differences)
            row(device, {text(difference.column), text(difference.after), text(difference.before)});
    }
    return out.toUtf8();
}

} // namespace

QJsonObject differencesJson(const std::vector<FieldDifference>& differences, const QString& beforeKey, const QString& afterKey)
{
    // QJsonObject keeps its keys sorted, so the order of the differences is not preserved, and a
    // column that came twice would keep its last entry.
    QJsonObject fields;
    for (const FieldDifference& difference : differences)
        fields.insert(text(difference.column), QJsonObject{{beforeKey, typed(difference.column, difference.before)},
                                                           {afterKey, typed(difference.column, difference.after)}});
    return fields;
}

QByteArray formatDrift(const QList<DeviceDrift>& drift, OutputFormat format)
{
    switch (format) {
    case OutputFormat::Json:
        return driftJson(drift);
    case OutputFormat::Csv:
        return driftCsv(drift);
    case OutputFormat::Table:
        break;
    }
    // Table leaves the switch and is built here, which also gives the function a return value on
    // every path.
    return driftTable(drift);
}

} // namespace korvane
