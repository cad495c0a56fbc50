#include "read_commands.h"

#include "cli/device_output.h"
#include "cli/exit_status.h"
#include "cli/program_version.h"
#include "cli/read_report.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace korvane {

QStringList ReadCommand::unicastDestinations() const
{
    return broadcasts() ? invocation_.broadcasts : invocation_.addresses;
}

bool ReadCommand::broadcastsEverywhere() const
{
    return broadcasts() && invocation_.broadcasts.isEmpty();
}

void ReadCommand::start()
{
    DeviceReader::Options options;
    options.wait = invocation_.wait;
    reader_ = std::make_unique<DeviceReader>(link_, options);
    progress_ = std::make_unique<ProgressLine>([this] { return readProgressText(reader_->progress()); });
    connect(reader_.get(), &DeviceReader::finished, this, [this] {
        progress_->stop();
        switch (invocation_.command) {
        case Command::Backup:
            emit done(saveBackup(reader_->readings()));
            return;
        case Command::Read:
            emit done(printDevice());
            return;
        default:
            emit done(printScan(reader_->readings()));
            return;
        }
    });
    progress_->start();
    if (broadcasts())
        reader_->scan(invocation_.broadcasts);
    else
        reader_->read(invocation_.addresses);
}

int ReadCommand::printScan(const QList<DeviceReading>& readings) const
{
    if (readings.isEmpty()) {
        printError(QStringLiteral("没有设备应答"));
        return kExitUnconfirmed;
    }
    printOut(formatReadings(readings, invocation_.format));
    return reportIncomplete(readings) > 0 ? kExitUnconfirmed : kExitDone;
}

int ReadCommand::printDevice() const
{
    const QString device = invocation_.addresses.front();
    const auto reading = reader_->reading(device);
    if (!reading) {
        printError(QStringLiteral("设备没有应答：%1").arg(device));
        return kExitUnconfirmed;
    }
    printOut(formatReadings({*reading}, invocation_.format));
    return reportIncomplete({*reading}) > 0 ? kExitUnconfirmed : kExitDone;
}

int ReadCommand::saveBackup(const QList<DeviceReading>& readings) const
{
    if (readings.isEmpty()) {
        printError(QStringLiteral("没有设备应答，没有写备份文件"));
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
        printError(QStringLiteral("无法写入备份文件：%1（%2）").arg(invocation_.file, file.errorString()));
        return kExitUnconfirmed;
    }
    printOut(QStringLiteral("已备份 %1 台设备到 %2\n").arg(readings.size()).arg(invocation_.file).toUtf8());
    return reportIncomplete(readings) > 0 ? kExitUnconfirmed : kExitDone;
}

} // namespace korvane
