/*
 * Carries out scan, backup and read: prepare() checks the files before the scan, start() picks the
 * route, and the reader's finished signal leads to the output and one exit status through done.
 * scan and backup broadcast at once through reader_. read goes from findAddress to readDevice,
 * which may bring up a temporary alias and come round to findAddress once more before the unicast
 * read. The readers, the alias and the progress line are members because the work goes on in
 * signals after start() has returned. proof_ keeps the pre-read's replies, which printDevice
 * merges with the unicast result.
 */
#include "read_commands.h"

#include "cli/address_cache.h"
#include "cli/device_output.h"
#include "cli/exit_status.h"
#include "cli/program_version.h"
#include "cli/read_report.h"
#include "platform/private_files.h"
#include "cli/other_subnet.h"
#include "platform/local_interface.h"
#include "cli/site_metrics.h"
#include "cli/settings_block_read.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QCoreApplication>

namespace korvane {

// A returned value ends the run with that exit status; nullopt lets it go on. The metrics check
// applies to all three commands, the trial open below to backup alone.
std::optional<int> ReadCommand::prepare()
{
    if (const auto status = prepareMetrics(invocation_.metrics.file, invocation_.metrics.site, site_))
        return status;
    if (invocation_.command != Command::Backup)
        return std::nullopt;
    // Opened aside and dropped: the file itself is not touched yet.
    QSaveFile file(invocation_.file);
    if (!file.open(QIODevice::WriteOnly)) {
        printError(QCoreApplication::translate("CommandLine", "无法写入备份文件：%1（%2）").arg(invocation_.file, file.errorString()));
        return kExitNoNetwork;
    }
    file.cancelWriting();
    return std::nullopt;
}

// scan and backup start from the base class's answer, while read names its own addresses because
// it sends to them by unicast. provesOutside is set in both cases.
NetworkUse ReadCommand::networkUse() const
{
    NetworkUse use = broadcasts() ? BroadcastRun::networkUse() : NetworkUse{invocation_.addresses};
    use.provesOutside = true;
    return use;
}

void ReadCommand::start()
{
    DeviceReader::Options options;
    options.wait = invocation_.wait;
    // reader_ has to exist before the progress line, whose callback dereferences it.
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
        default: {
            // The metrics are written before the devices are printed, but a failure there does not
            // hold back the listing. It only overrides the status: a scan that printScan rates
            // kExitDone then ends as kExitUnconfirmed.
            const bool saved = saveMetrics(reader_->readings());
            const int status = printScan(reader_->readings());
            emit done(saved ? status : kExitUnconfirmed);
            return;
        }
        }
    });
    progress_->start();
    // Started just before the requests, so that the duration in the metrics covers the whole scan.
    started_.start();
    if (broadcasts()) {
        reader_->scan(invocation_.broadcasts);
        return;
    }
    findAddress();
}

// Relies on at least one address being present, since front() on an empty list is undefined. It
// can run twice: from start(), and again once the alias has reached the address.
void ReadCommand::findAddress()
{
    const QStringList broadcasts = proofBroadcasts(systemInterfaces(), QHostAddress(invocation_.addresses.front()));
    // With nowhere to broadcast there is no pre-read; readDevice and printDevice both accept a
    // null proof_.
    if (broadcasts.isEmpty()) {
        readDevice();
        return;
    }
    proof_ = std::make_unique<DeviceReader>(link_, settingsBlockOnce(invocation_.wait));
    connect(proof_.get(), &DeviceReader::finished, this, &ReadCommand::readDevice);
    proof_->scan(broadcasts);
}

// The checks run in a fixed order: an address outside that nothing reached gets one try with an
// alias, an unreachable one ends the run, a conflict from the pre-read is printed and ends it too,
// and only then is the unicast read sent. Each early exit stops the progress line and emits done
// itself, because reader_ never starts and so never finishes.
void ReadCommand::readDevice()
{
    const QString device = invocation_.addresses.front();
    if (const QString unreached = firstUnreachedOutside({device}, link_); !unreached.isEmpty() && !aliasTried_) {
        // Set before the alias starts, so that the second pass through here falls to the checks
        // below instead of trying another alias without end.
        aliasTried_ = true;
        QStringList taken;
        for (const DeviceReading& reading : proof_ ? proof_->readings() : QList<DeviceReading>{})
            taken.append(reading.source);
        alias_ = std::make_unique<TemporaryAlias>(link_, unreached, taken, invocation_.wait);
        // Goes back to findAddress rather than straight to the unicast read, so that the pre-read
        // is repeated with the alias in place and its conflict check still counts.
        connect(alias_.get(), &TemporaryAlias::reached, this, &ReadCommand::findAddress);
        connect(alias_.get(), &TemporaryAlias::failed, this, [this](int status) {
            progress_->stop();
            emit done(status);
        });
        alias_->start();
        return;
    }
    if (const auto unreachable = firstUnreachableAfterProof({device}, link_)) {
        progress_->stop();
        printError(*unreachable);
        emit done(kExitNoNetwork);
        return;
    }
    if (proof_)
        if (const auto heard = proof_->reading(device); heard && heard->conflict) {
            progress_->stop();
            printOut(formatReadings({*heard}, invocation_.format));
            reportConflicts({*heard});
            emit done(kExitUnconfirmed);
            return;
        }
    reader_->read(invocation_.addresses);
}

// The reports go out after the device list, and each returns how many it found. One conflict among
// otherwise complete devices is enough for kExitUnconfirmed; devices in other subnets are named
// but do not affect the status.
int ReadCommand::printScan(const QList<DeviceReading>& readings) const
{
    if (readings.isEmpty()) {
        printError(QCoreApplication::translate("CommandLine", "没有设备应答"));
        return kExitUnconfirmed;
    }
    rememberAddresses(readings);
    printOut(formatReadings(readings, invocation_.format));
    reportOtherSubnets(readings);
    const int incomplete = reportIncomplete(readings);
    const int conflicts = reportConflicts(readings);
    const int same = reportSameMac(readings);
    return incomplete + conflicts + same > 0 ? kExitUnconfirmed : kExitDone;
}

// True also when no metrics file was asked for, so that the caller can treat false as a real write
// failure.
bool ReadCommand::saveMetrics(const QList<DeviceReading>& readings) const
{
    if (invocation_.metrics.file.isEmpty())
        return true;
    const auto heardAll = [this](const QString& address) { return reader_->hasWanted(address); };
    // nsecsElapsed() counts nanoseconds, so 2500000000 becomes 2.5 seconds.
    SiteMetrics metrics = scanMetrics(readings, heardAll, QDateTime::currentDateTimeUtc(),
                                      static_cast<double>(started_.nsecsElapsed()) / 1e9);
    if (site_)
        addSiteDrift(metrics, compareSite(*site_, readings, heardAll));
    if (const auto failure = writeMetricsFile(invocation_.metrics.file, prometheusText(metrics)))
    {
        printError(QCoreApplication::translate("CommandLine", "无法写入指标文件：%1（%2）").arg(invocation_.metrics.file, *failure));
        return false;
    }
    return true;
}

// Merges what the pre-read heard at the address with the unicast answer. If the pre-read heard MAC
// A and the unicast read MAC B, both go to proveAddress, and its verdict can mark a conflict that
// neither read shows alone. A conflict already set by the unicast read is kept.
int ReadCommand::printDevice() const
{
    const QString device = invocation_.addresses.front();
    const auto reading = reader_->reading(device);
    if (!reading) {
        printError(QCoreApplication::translate("CommandLine", "设备没有应答：%1").arg(device));
        return kExitUnconfirmed;
    }
    // The unicast read reached one device; another MAC from the pre-read
    // at the same address makes it a conflict all the same.
    DeviceReading shown = *reading;
    QList<DeviceReading> around = proof_ ? proof_->readings() : QList<DeviceReading>{};
    if (const auto heard = proof_ ? proof_->reading(device) : std::nullopt) {
        std::vector<std::string> macs = heard->macs;
        macs.insert(macs.end(), shown.macs.begin(), shown.macs.end());
        const AddressProof proof = proveAddress(macs);
        shown.macs = proof.macs;
        shown.conflict = shown.conflict || proof.kind == AddressProof::Kind::Conflict;
    }
    // The pre-read's entry for this device gives way to the merged one, so the address stands in
    // the list once. The other addresses stay, since they are what shows the same MAC answering
    // elsewhere.
    around.removeIf([&](const DeviceReading& r) { return r.source == device; });
    around.append(shown);
    printOut(formatReadings({shown}, invocation_.format));
    reportOtherSubnets({shown});
    const int incomplete = reportIncomplete({shown});
    const int conflicts = reportConflicts({shown});
    // Limited to this device's own MAC, so that duplicates among its neighbours do not change the
    // status of this read. Without a MAC in the record there is nothing to compare, and the count
    // is 0.
    const int same = shown.record.mac ? reportSameMac(around, QString::fromStdString(shown.record.mac->toString())) : 0;
    return incomplete + conflicts + same > 0 ? kExitUnconfirmed : kExitDone;
}

// No answer means no file, so an earlier backup stays as it was. Incomplete or conflicting devices
// are still saved, and the status then tells that the backup needs a second look.
int ReadCommand::saveBackup(const QList<DeviceReading>& readings) const
{
    if (readings.isEmpty()) {
        printError(QCoreApplication::translate("CommandLine", "没有设备应答，没有写备份文件"));
        return kExitUnconfirmed;
    }
    // Kept in the order a person reads it: what made the file, when, then
    // the devices as scan --json prints them.
    const auto quoted = [](const QString& text) {
        // Lets Qt do the JSON escaping by way of a one-element array, then cuts off the brackets:
        // ["1.2"] is 7 bytes, and the 5 from index 1 are "1.2" with its quotes.
        const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2);
    };
    const QByteArray backup = "{\n    \"program\": \"korvane\",\n    \"version\": " + quoted(programVersion())
                            + ",\n    \"time\": " + quoted(QDateTime::currentDateTimeUtc().toString(Qt::ISODate))
                            + ",\n    \"devices\": " + devicesJsonText(readings, 4, true) + "\n}\n";

    // Written aside and renamed, so that an interrupted backup never
    // replaces a good one with half a file.
    QSaveFile file(invocation_.file);
    // Card numbers open doors: the backup is the user's alone.
    const bool opened = file.open(QIODevice::WriteOnly);
    if (opened)
        makePrivate(file);
    // The order matters: a failed open skips the write, and a failed write skips commit(), the
    // step that replaces the target file.
    if (!opened || file.write(backup) < 0 || !file.commit()) {
        printError(QCoreApplication::translate("CommandLine", "无法写入备份文件：%1（%2）").arg(invocation_.file, file.errorString()));
        return kExitUnconfirmed;
    }
    printOut(QCoreApplication::translate("CommandLine", "已备份 %1 台设备到 %2\n").arg(readings.size()).arg(invocation_.file).toUtf8());
    const int incomplete = reportIncomplete(readings);
    const int conflicts = reportConflicts(readings);
    const int same = reportSameMac(readings);
    return incomplete + conflicts + same > 0 ? kExitUnconfirmed : kExitDone;
}

} // namespace korvane
