#include "backup_command.h"

#include "cli/exit_status.h"
#include "cli/program_version.h"
#include "cli/read_report.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QCoreApplication>

namespace korvane {

int BackupCommand::deliver(const QList<DeviceReading>& readings)
{
    if (readings.isEmpty()) {
        printError(QCoreApplication::translate("CommandLine", "没有设备应答，没有写备份文件"));
        return kExitUnconfirmed;
    }
    // Kept in the order a person reads it: what made the file, when, then
    // the devices as scan --json prints them.
    const auto quoted = [](const QString& text) {
        const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2);
    };
    const QByteArray backup = "{\n    \"program\": \"korvane\",\n    \"version\": " + quoted(programVersion())
                            + ",\n    \"time\": " + quoted(QDateTime::currentDateTimeUtc().toString(Qt::ISODate))
                            + ",\n    \"devices\": " + devicesJsonText(readings, 4) + "\n}\n";

    // Written aside and renamed, so that an interrupted backup never
    // replaces a good one with half a file.
    QSaveFile file(invocation_.file);
    if (!file.open(QIODevice::WriteOnly) || file.write(backup) < 0
        || !file.commit()) {
        printError(QCoreApplication::translate("CommandLine", "无法写入备份文件：%1（%2）").arg(invocation_.file, file.errorString()));
        return kExitUnconfirmed;
    }
    printOut(QCoreApplication::translate("CommandLine", "已备份 %1 台设备到 %2\n").arg(readings.size()).arg(invocation_.file).toUtf8());
    return reportIncomplete(readings) > 0 ? kExitUnconfirmed : kExitDone;
}

} // namespace korvane
