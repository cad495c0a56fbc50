/*
 * Runs a broadcast read under a progress line, then hands the readings to deliver, whose result
 * becomes the exit status.
 */
#include "scan_command.h"

#include "cli/address_cache.h"
#include "cli/exit_status.h"
#include "cli/read_report.h"
#include <QCoreApplication>

namespace korvane {

void ScanCommand::start()
{
    DeviceReader::Options options;
    options.wait = invocation_.wait;
    reader_ = std::make_unique<DeviceReader>(link_, options);
    // The progress text is taken from reader_, so the reader has to exist before the line starts.
    progress_ = std::make_unique<ProgressLine>([this] { return readProgressText(reader_->progress()); });
    connect(reader_.get(), &DeviceReader::finished, this, [this] {
        // Stopped first, so that the progress line is not running while deliver prints.
        progress_->stop();
        emit done(deliver(reader_->readings()));
    });
    progress_->start();
    reader_->scan(invocation_.broadcasts);
}

int ScanCommand::deliver(const QList<DeviceReading>& readings)
{
    if (readings.isEmpty()) {
        printError(QCoreApplication::translate("CommandLine", "没有设备应答"));
        return kExitUnconfirmed;
    }
    rememberAddresses(readings);
    printOut(formatReadings(readings, invocation_.format));
    // Incomplete devices are printed like the others; a single one is enough for kExitUnconfirmed.
    return reportIncomplete(readings) > 0 ? kExitUnconfirmed : kExitDone;
}

} // namespace korvane
