#include "device_output.h"

#include "cli/console.h"
#include "cli/csv_cell.h"
#include "cli/device_columns.h"
#include "cli/json_text.h"
#include "cli/text_table.h"

#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>

namespace korvane {

QJsonObject readingToJson(const DeviceReading& reading)
{
    QJsonObject object;
    for (const Column& column : deviceColumns()) {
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
    for (const Column& column : deviceColumns())
        keys.append(inner + '"' + column.key.toUtf8() + "\": ");
    QByteArray text = "[\n";
    text.reserve(readings.size() * 2048);
    for (qsizetype i = 0; i < readings.size(); ++i) {
        text += outer + "  {\n";
        bool first = true;
        for (qsizetype c = 0; c < deviceColumns().size(); ++c) {
            const Column& column = deviceColumns()[c];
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
        for (const Column& column : deviceColumns())
            if (column.inCsv)
                header.append(column.key);
        lines.append(header.join(QLatin1Char(',')));
        for (const DeviceReading& reading : readings) {
            QStringList cells;
            for (const Column& column : deviceColumns())
                if (column.inCsv)
                    cells.append(csvCell(column.csvCell ? column.csvCell(reading) : plainText(column.value(reading))));
            lines.append(cells.join(QLatin1Char(',')));
        }
        return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    }
    case OutputFormat::Table: {
        QList<const Column*> shown;
        for (const Column& column : deviceColumns()) {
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


} // namespace korvane
