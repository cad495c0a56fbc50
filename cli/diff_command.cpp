/*
 * Compares a saved site file with a fresh scan and prints what differs. prepare() must succeed
 * first, as it fills the saved_ list that compare() needs; start() then launches the scan, whose
 * finished signal leads to compare(). That last step prints the drift and ends the run through
 * done() with the exit status.
 */
#include "diff_command.h"

#include "cli/address_cache.h"
#include "cli/drift_output.h"
#include "cli/exit_status.h"
#include "cli/read_report.h"
#include "cli/site_drift.h"
#include "cli/site_file.h"

#include <QCoreApplication>

namespace korvane {

std::optional<int> DiffCommand::prepare()
{
    auto saved = readSiteFile(invocation_.file);
    if (!saved)
        return kExitBadInput;
    saved_ = std::move(*saved);
    return std::nullopt;
}

void DiffCommand::start()
{
    // The blocks restore reads: the two see the same values.
    DeviceReader::Options options;
    options.offsets = QList<quint16>(kLayoutBlocks.begin(), kLayoutBlocks.end());
    options.wait = invocation_.wait;
    scanner_ = std::make_unique<DeviceReader>(link_, options);
    progress_ = std::make_unique<ProgressLine>([this] { return readProgressText(scanner_->progress()); });
    // Connected before scan() is called, so the end of the scan cannot be missed.
    connect(scanner_.get(), &DeviceReader::finished, this, &DiffCommand::compare);
    progress_->start();
    scanner_->scan(invocation_.broadcasts);
}

void DiffCommand::compare()
{
    progress_->stop();
    const QList<DeviceReading> readings = scanner_->readings();
    // The addresses just heard are remembered whether or not the comparison finds a difference.
    rememberAddresses(readings);
    const QList<DeviceDrift> drift =
        compareSite(saved_, readings, [this](const QString& address) { return scanner_->hasWanted(address); });
    printOut(formatDrift(drift, invocation_.format));
    emit done(siteDiffers(drift) ? kExitUnconfirmed : kExitDone);
}

} // namespace korvane
