#include "backup_command.h"

#include "cli/exit_status.h"
#include "cli/program_version.h"
#include "cli/read_report.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace korvane {

int BackupCommand::deliver(const QList<DeviceReading>& readings)
{
    if (readings.isEmpty()) {
        printError(QStringLiteral("没有设备应答，没有写备份文件"));
        return kExitUnconfirmed;
    }
    QJsonArray devices;
    for (const DeviceReading& reading : readings)
        devices.append(readingToJson(reading));
    QJsonObject backup;
    backup.insert(QStringLiteral("program"), QStringLiteral("korvane"));
    backup.insert(QStringLiteral("version"), programVersion());
    backup.insert(QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    backup.insert(QStringLiteral("devices"), devices);

    // Written aside and renamed, so that an interrupted backup never
    // replaces a good one with half a file.
    QSaveFile file(invocation_.file);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(backup).toJson(QJsonDocument::Indented)) < 0
        || !file.commit()) {
        printError(QStringLiteral("无法写入备份文件：%1（%2）").arg(invocation_.file, file.errorString()));
        return kExitUnconfirmed;
    }
    printOut(QStringLiteral("已备份 %1 台设备到 %2\n").arg(readings.size()).arg(invocation_.file).toUtf8());
    return reportIncomplete(readings) > 0 ? kExitUnconfirmed : kExitDone;
}

} // namespace korvane
