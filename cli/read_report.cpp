#include "read_report.h"

#include "cli/console.h"
#include <QCoreApplication>

namespace korvane {

QString readProgressText(const DeviceReader::Progress& progress)
{
    return QCoreApplication::translate("CommandLine", "已发送请求 %1，已应答设备 %2，缺少数据块 %3")
        .arg(progress.requestsSent)
        .arg(progress.devicesHeard)
        .arg(progress.blocksMissing);
}

int reportIncomplete(const QList<DeviceReading>& readings)
{
    int incomplete = 0;
    for (const DeviceReading& reading : readings) {
        if (reading.complete)
            continue;
        ++incomplete;
        printError(QCoreApplication::translate("CommandLine", "设备应答不完整：%1").arg(reading.source));
    }
    return incomplete;
}

} // namespace korvane
