/*
 * Reads one device through a DeviceReader, shows progress meanwhile, and prints the reading once
 * the reader has finished.
 */
#include "read_command.h"

#include "cli/exit_status.h"
#include "cli/read_report.h"
#include <QCoreApplication>

namespace korvane {

void ReadCommand::start()
{
    DeviceReader::Options options;
    options.wait = invocation_.wait;
    reader_ = std::make_unique<DeviceReader>(link_, options);
    // The callback uses reader_, so the reader has to exist before the progress line starts.
    progress_ = std::make_unique<ProgressLine>([this] { return readProgressText(reader_->progress()); });
    connect(reader_.get(), &DeviceReader::finished, this, [this] {
        progress_->stop();
        const QString device = invocation_.addresses.front();
        const auto reading = reader_->reading(device);
        if (!reading) {
            printError(QCoreApplication::translate("CommandLine", "设备没有应答：%1").arg(device));
            emit done(kExitUnconfirmed);
            return;
        }
        printOut(formatReadings({*reading}, invocation_.format));
        // An incomplete reading is still printed, but the exit status tells a script that it
        // cannot be relied on as whole.
        emit done(reportIncomplete({*reading}) > 0 ? kExitUnconfirmed : kExitDone);
    });
    progress_->start();
    reader_->read(invocation_.addresses);
}

} // namespace korvane
