#include "read_command.h"

#include "cli/exit_status.h"
#include "cli/read_report.h"

namespace korvane {

void ReadCommand::start()
{
    DeviceReader::Options options;
    options.wait = invocation_.wait;
    reader_ = std::make_unique<DeviceReader>(link_, options);
    progress_ = std::make_unique<ProgressLine>([this] { return readProgressText(reader_->progress()); });
    connect(reader_.get(), &DeviceReader::finished, this, [this] {
        progress_->stop();
        const QString device = invocation_.addresses.front();
        const auto reading = reader_->reading(device);
        if (!reading) {
            printError(QStringLiteral("设备没有应答：%1").arg(device));
            emit done(kExitUnconfirmed);
            return;
        }
        printOut(formatReadings({*reading}, invocation_.format));
        const int incomplete = reportIncomplete({*reading});
        const int conflicts = reportConflicts({*reading});
        emit done(incomplete + conflicts > 0 ? kExitUnconfirmed : kExitDone);
    });
    progress_->start();
    reader_->read(invocation_.addresses);
}

} // namespace korvane
