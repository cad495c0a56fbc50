/*
 * Reads the change log, picks entries by device and time, and prints them as JSON, CSV or a table.
 * runHistory() passes the entries through selectChanges() and then formatChanges(); neither
 * reorders them, so the output follows the log. CSV and table both take their changes from
 * changedFields(), which walks the field table, whereas JSON puts out the entries whole.
 */
#include "history_command.h"

#include "cli/console.h"
#include "cli/csv_cell.h"
#include "cli/device_output.h"
#include "cli/text_table.h"
#include "cli/exit_status.h"
#include "form/fields.h"
#include "platform/change_log.h"
#include "platform/text_bridge.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace korvane {

namespace {

QString valueText(const QString& key, const QJsonValue& value)
{
    // A value with no text form shows as "-", so both sides of an arrow are filled.
    return ChangeLog::fieldText(key, value).value_or(QStringLiteral("-"));
}

// The fields an entry records as changed, by key, in the order of the
// field table.
QList<std::pair<QString, QJsonObject>> changedFields(const QJsonObject& entry)
{
    QList<std::pair<QString, QJsonObject>> changed;
    const QJsonObject fields = entry.value(QStringLiteral("fields")).toObject();
    // Walking the table rather than the entry also means that a key the table does not know, or
    // one without a column of its own, is left out.
    for (const FieldInfo& info : kFields) {
        if (!hasOwnColumn(info))
            continue;
        const QString name = fromStdUtf8(info.key);
        if (fields.contains(name))
            changed.append({name, fields.value(name).toObject()});
    }
    return changed;
}

// "serverPort: 8136 -> 9000; dhcp: on -> off"
QString changesText(const QJsonObject& entry)
{
    QStringList parts;
    for (const auto& [name, field] : changedFields(entry)) {
        parts.append(QStringLiteral("%1: %2 -> %3")
                         .arg(name, valueText(name, field.value(QStringLiteral("before"))),
                              valueText(name, field.value(QStringLiteral("after")))));
    }
    return parts.join(QStringLiteral("; "));
}

QString textOf(const QJsonObject& entry, const char* key)
{
    // A key that is absent or not a string gives an empty text, which the callers treat as nothing
    // recorded.
    return entry.value(QLatin1String(key)).toString();
}

} // namespace

QList<QJsonObject> selectChanges(const QList<QJsonObject>& entries, const QString& device, const QDateTime& since)
{
    QList<QJsonObject> selected;
    for (const QJsonObject& entry : entries) {
        // An empty device selects everything. Just the entry's MAC is normalized here, so a MAC in
        // device must already have the normalized form. An entry whose MAC cannot be normalized
        // yields an empty text, which cannot match, as device is not empty at that point.
        if (!device.isEmpty() && textOf(entry, "device") != device
            && normalizedMac(textOf(entry, "mac")).value_or(QString()) != device)
            continue;
        if (since.isValid()) {
            // Once a start time is given, an entry without a readable time is dropped; without one
            // it is kept. The limit is inclusive: with since at 10:00:00, an entry of 10:00:00
            // stays and one of 09:59:59 goes.
            const QDateTime time = QDateTime::fromString(textOf(entry, "time"), Qt::ISODate);
            if (!time.isValid() || time < since)
                continue;
        }
        selected.append(entry);
    }
    return selected;
}

QByteArray formatChanges(const QList<QJsonObject>& entries, OutputFormat format)
{
    switch (format) {
    case OutputFormat::Json: {
        QJsonArray array;
        for (const QJsonObject& entry : entries)
            array.append(entry);
        return QJsonDocument(array).toJson(QJsonDocument::Indented);
    }
    case OutputFormat::Csv: {
        QString out = QStringLiteral("time,program,user,host,action,device,mac,field,before,after,verdict,message\n");
        for (const QJsonObject& entry : entries) {
            // The seven cells here, three per field and two in tail must match the twelve columns
            // of the header in number and order.
            const QStringList common{textOf(entry, "time"), textOf(entry, "program"), textOf(entry, "user"),
                                     textOf(entry, "host"), textOf(entry, "action"), textOf(entry, "device"),
                                     textOf(entry, "mac")};
            // One line per row, for the spreadsheets that read it.
            const QStringList tail{textOf(entry, "verdict"),
                                   textOf(entry, "message").replace(QLatin1Char('\n'), QLatin1Char(' '))};
            QList<QStringList> rows;
            for (const auto& [name, field] : changedFields(entry)) {
                // A value with no text form becomes an empty cell here, not the "-" of the table,
                // so a spreadsheet does not take the dash for data.
                rows.append({name, ChangeLog::fieldText(name, field.value(QStringLiteral("before"))).value_or(QString()),
                             ChangeLog::fieldText(name, field.value(QStringLiteral("after"))).value_or(QString())});
            }
            // An entry without changed fields still gets one row, so its verdict and message are
            // not lost. An entry with two changed fields gives two rows that repeat the common
            // cells and the tail.
            if (rows.isEmpty())
                rows.append({QString(), QString(), QString()});
            for (const QStringList& row : rows) {
                QStringList cells;
                for (const QString& cell : common + row + tail)
                    cells.append(csvCell(cell));
                out += cells.join(QLatin1Char(',')) + QLatin1Char('\n');
            }
        }
        return out.toUtf8();
    }
    case OutputFormat::Table: {
        // QT_TRANSLATE_NOOP just marks a literal for the translation tools; the lookup happens in
        // this lambda when the table is built.
        const auto heading = [](const char* text) { return QCoreApplication::translate("Table", text); };
        QList<QStringList> rows{{heading(QT_TRANSLATE_NOOP("Table", "时间")), heading(QT_TRANSLATE_NOOP("Table", "程序")),
                                 heading(QT_TRANSLATE_NOOP("Table", "用户")), heading(QT_TRANSLATE_NOOP("Table", "设备地址")),
                                 QStringLiteral("MAC"), heading(QT_TRANSLATE_NOOP("Table", "操作")),
                                 heading(QT_TRANSLATE_NOOP("Table", "结果")), heading(QT_TRANSLATE_NOOP("Table", "修改"))}};
        for (const QJsonObject& entry : entries) {
            // What watch observed stands where a write's verdict would.
            QString verdict = entry.contains(QLatin1String("verdict")) ? textOf(entry, "verdict") : textOf(entry, "event");
            if (const QString message = textOf(entry, "message"); !message.isEmpty())
                verdict += QCoreApplication::translate("CommandLine", "（%1）").arg(message.section(QLatin1Char('\n'), 1).trimmed());
            const QString mac = textOf(entry, "mac");
            rows.append({textOf(entry, "time"), textOf(entry, "program"), textOf(entry, "user"),
                         textOf(entry, "device"), mac.isEmpty() ? QStringLiteral("-") : mac, textOf(entry, "action"),
                         verdict, changesText(entry)});
        }
        QString out;
        // Cells are converted before they are aligned, so that the column widths are worked out
        // from the text that is really printed. The loop covers the heading row as well.
        for (QStringList& row : rows)
            for (QString& cell : row)
                cell = terminalText(cell);
        for (const QString& line : alignedLines(rows))
            out += line.trimmed() + QLatin1Char('\n');
        return out.toUtf8();
    }
    }
    // Each format returns inside the switch; this line serves a value outside the enum.
    return {};
}

int runHistory(const Invocation& invocation)
{
    int skipped = 0;
    const QString path = ChangeLog::defaultPath();
    const QList<QJsonObject> entries = ChangeLog::readAll(path, &skipped);
    // Unreadable lines are reported through printError(), apart from the formatted output, and do
    // not stop the run: the remaining entries are printed and the exit status stays 0.
    if (skipped > 0)
        printError(QCoreApplication::translate("CommandLine", "修改记录里有 %1 行不是 JSON，已跳过：%2").arg(skipped).arg(path));
    printOut(formatChanges(selectChanges(entries, invocation.device, invocation.since), invocation.format));
    return kExitDone;
}

} // namespace korvane
