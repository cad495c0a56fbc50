#include "change_command.h"

#include "cli/address_checks.h"
#include "cli/exit_status.h"
#include "cli/network_check.h"
#include "cli/read_report.h"
#include "cli/reboot_report.h"

namespace korvane {

QStringList ChangeCommand::unicastDestinations() const
{
    QStringList devices;
    for (const ChangeTarget& target : targets_)
        devices.append(target.device);
    return devices;
}

void ChangeCommand::start()
{
    DeviceReader::Options options;
    options.offsets = QList<quint16>(kParameterOffsets.begin(), kParameterOffsets.end());
    options.wait = invocation_.wait;
    options.parallel = invocation_.parallel;
    reader_ = std::make_unique<DeviceReader>(link_, options);
    progress_ = std::make_unique<ProgressLine>([this] { return progressText(); });
    connect(reader_.get(), &DeviceReader::finished, this, &ChangeCommand::checkAll);
    progress_->start();
    reader_->read(unicastDestinations() + probeAddresses());
}

QStringList ChangeCommand::probeAddresses() const
{
    const QStringList targets = unicastDestinations();
    QStringList probes;
    for (const ChangeTarget& target : targets_) {
        if (!target.changes.ip)
            continue;
        const QString ip = QString::fromStdString(target.changes.ip->toString());
        // An address without a route is refused later, and nothing can be
        // sent there anyway.
        if (!targets.contains(ip) && !probes.contains(ip) && !unreachableReason(ip))
            probes.append(ip);
    }
    return probes;
}

void ChangeCommand::interrupt()
{
    // Before the first write nothing can be left half-written.
    if (!batch_) {
        CommandRun::interrupt();
        return;
    }
    if (interrupted_)
        return;
    interrupted_ = true;
    const QStringList skipped = batch_->stopStarting();
    printError(QStringLiteral("已中断：已开始的下发会做完并核对（再按一次 Ctrl-C 立即退出）"));
    for (const QString& device : skipped)
        printError(QStringLiteral("没有写入：%1").arg(device));
}

QString ChangeCommand::progressText() const
{
    if (!batch_)
        return QStringLiteral("读取：") + readProgressText(reader_->progress());
    const QString writes = QStringLiteral("下发：已完成 %1/%2，已确认 %3")
                               .arg(batch_->finishedCount())
                               .arg(batch_->total())
                               .arg(batch_->confirmedCount());
    if (!follower_ || follower_->active() == 0)
        return writes;
    return writes + QStringLiteral("；等待重启后应答 %1 台").arg(follower_->active());
}

void ChangeCommand::checkAll()
{
    QList<Checked> checked;
    QStringList refusals;
    for (const ChangeTarget& target : targets_) {
        const auto reading = reader_->reading(target.device);
        if (!reading || !reader_->hasWanted(target.device)) {
            printError(reading ? QStringLiteral("设备应答不完整，没有写入：%1").arg(target.device)
                               : QStringLiteral("设备没有应答，没有写入：%1").arg(target.device));
            ++failures_;
            continue;
        }
        auto result = checkChange(target.device.toStdString(), reading->record, target.changes);
        const QString origin = target.origin.isEmpty() ? QString() : target.origin + QStringLiteral(": ");
        if (const auto* refusal = std::get_if<std::string>(&result)) {
            refusals.append(origin + QString::fromStdString(*refusal));
            continue;
        }
        auto change = std::get<CheckedChange>(std::move(result));
        const bool fromPlan = !target.origin.isEmpty();
        const AddressCheck check{
            target.device, reading->record, change.plan.parameters,
            [this](const QString& address) -> std::optional<std::string> {
                const auto heard = reader_->reading(address);
                if (!heard)
                    return std::nullopt;
                return heard->record.mac.value_or(std::string());
            },
            [fromPlan](AddressField field) {
                const ChangeField changed = field == AddressField::Mask      ? ChangeField::Mask
                                          : field == AddressField::Gateway ? ChangeField::Gateway
                                                                           : ChangeField::Ip;
                return std::string(fromPlan ? changeFieldInfo(changed).column : changeFieldInfo(changed).option);
            },
            invocation_.force};
        if (const auto refusal = checkAddressWrite(check)) {
            refusals.append(origin + *refusal);
            continue;
        }
        checked.append({target.device, std::move(change), QString::fromStdString(reading->record.mac.value_or(""))});
    }

    if (!refusals.isEmpty()) {
        progress_->stop();
        for (const QString& refusal : refusals)
            printError(refusal);
        printError(QStringLiteral("有参数错误，没有写入任何设备"));
        emit done(kExitBadInput);
        return;
    }

    if (invocation_.dryRun) {
        progress_->stop();
        QString out;
        for (const Checked& device : checked) {
            if (device.change.differences.empty())
                out += QStringLiteral("%1  无需修改\n").arg(device.device);
            for (const FieldDifference& difference : device.change.differences)
                out += QStringLiteral("%1  %2: %3 -> %4\n")
                           .arg(device.device, QString::fromUtf8(difference.column.data(),
                                                                  static_cast<qsizetype>(difference.column.size())),
                                QString::fromStdString(difference.before), QString::fromStdString(difference.after));
        }
        printOut(out.toUtf8());
        emit done(failures_ > 0 ? kExitUnconfirmed : kExitDone);
        return;
    }
    writeAll(checked);
}

void ChangeCommand::writeAll(const QList<Checked>& checked)
{
    if (invocation_.reboot) {
        RebootFollower::Timing timing;
        timing.wait = invocation_.rebootWait;
        follower_ = std::make_unique<RebootFollower>(link_, timing);
        connect(follower_.get(), &RebootFollower::finished, this,
                [this](quint64, const QString& device, const RebootVerdict& verdict) {
                    const Checked& written = byDevice_[device];
                    const auto& parameters = written.change.plan.parameters;
                    const std::optional<QString> expected =
                        parameters.dhcp ? std::nullopt : std::optional(QString::fromStdString(Ipv4{parameters.ip}.toString()));
                    const RebootReport report = rebootReport(device, written.mac, expected, verdict, invocation_.rebootWait);
                    if (report.confirmed) {
                        printOut((report.line + QLatin1Char('\n')).toUtf8());
                    } else {
                        ++failures_;
                        printError(report.line);
                    }
                    finishIfDone();
                });
    }
    QList<std::pair<QString, WriteParameters>> writes;
    for (const Checked& device : checked) {
        byDevice_.insert(device.device, device);
        // The device holds these values already: writing them again would
        // only cost time.
        if (device.change.differences.empty()) {
            printOut(QStringLiteral("%1  无需修改\n").arg(device.device).toUtf8());
            rebootAndFollow(device);
        } else {
            writes.append({device.device, device.change.plan.parameters});
        }
    }
    batch_ = std::make_unique<WriteBatch>(link_, invocation_.parallel);
    connect(batch_.get(), &WriteBatch::deviceFinished, this,
            [this](const QString& device, const WriteVerdict& verdict) {
                if (verdict.confirmed) {
                    printOut(QStringLiteral("%1  已写入并核对\n").arg(device).toUtf8());
                    rebootAndFollow(byDevice_[device]);
                    return;
                }
                ++failures_;
                printError(QString::fromStdString(unconfirmedMessage(device.toStdString(), verdict)));
            });
    connect(batch_.get(), &WriteBatch::finished, this, [this] {
        batchFinished_ = true;
        finishIfDone();
    });
    batch_->start(writes);
}

void ChangeCommand::rebootAndFollow(const Checked& device)
{
    // Only a confirmed write is followed by a reboot: a device left half
    // written should not start from what it holds.
    if (!follower_ || interrupted_)
        return;
    const auto& parameters = device.change.plan.parameters;
    const std::optional<QString> expected =
        parameters.dhcp ? std::nullopt : std::optional(QString::fromStdString(Ipv4{parameters.ip}.toString()));
    follower_->follow(device.device, device.mac, parameters, expected);
}

void ChangeCommand::finishIfDone()
{
    if (!batchFinished_ || (follower_ && follower_->active() > 0))
        return;
    progress_->stop();
    emit done(interrupted_ ? kExitInterrupted : failures_ > 0 ? kExitUnconfirmed : kExitDone);
}

} // namespace korvane
