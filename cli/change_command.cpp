#include "change_command.h"

#include "cli/address_checks.h"
#include "cli/device_by_mac.h"
#include "cli/device_output.h"
#include "cli/exit_status.h"
#include "cli/mac_text.h"
#include "cli/network_check.h"
#include "cli/other_subnet.h"
#include "cli/plan.h"
#include "cli/read_report.h"
#include "cli/reboot_report.h"
#include "cli/site_file.h"
#include "cli/settings_block_read.h"
#include "form/messages.h"
#include "platform/local_interface.h"
#include "platform/network_settings.h"
#include "protocol/identity_proof.h"

#include <algorithm>
#include <QCoreApplication>

namespace korvane {

std::optional<int> ChangeCommand::prepare()
{
    switch (invocation_.command) {
    case Command::Apply:
        return takePlan();
    case Command::Restore:
        return takeBackup();
    default:
        // A device given by MAC goes into mac with device left empty, which is what makes
        // needsScan() true; otherwise the first address is the target. Both leave origin empty,
        // and checkAll() takes an empty origin to mean that the values came from the command line.
        if (!invocation_.device.isEmpty())
            targets_.append({QString(), invocation_.changes, {}, invocation_.device, {}});
        else
            targets_.append({invocation_.addresses.front(), invocation_.changes, {}, {}, {}});
        return std::nullopt;
    }
}

std::optional<int> ChangeCommand::takePlan()
{
    const auto text = readInputFile(invocation_.file, QCoreApplication::translate("CommandLine", "计划文件"));
    if (!text)
        return kExitBadInput;
    // The length goes along with the pointer, so a zero byte inside the file does not end the text
    // early.
    const auto parsed = parsePlan(std::string_view(text->constData(), static_cast<std::size_t>(text->size())));
    // All errors in the list are printed, not just the first, and targets_ is still untouched at
    // this point, so no row of a refused plan becomes a target.
    if (const auto* errors = std::get_if<std::vector<Refusal>>(&parsed)) {
        const std::string name = invocation_.file.toStdString();
        for (const Refusal& error : *errors)
            printError(QString::fromStdString(formatPlanError(name, error)));
        printError(QCoreApplication::translate("CommandLine", "计划有错，没有执行，什么也没有发送"));
        return kExitBadInput;
    }
    for (const PlanRow& row : std::get<Plan>(parsed).rows) {
        const QString origin = QStringLiteral("%1:%2").arg(invocation_.file).arg(row.line);
        const QString device = QString::fromStdString(row.device);
        // normalizedMacText() serves only as a test here: the row's own text is kept, as mac when
        // it reads as a MAC and as device otherwise.
        if (normalizedMacText(row.device))
            targets_.append({QString(), row.changes, origin, device, {}});
        else
            targets_.append({device, row.changes, origin, {}, {}});
    }
    return std::nullopt;
}

std::optional<int> ChangeCommand::takeBackup()
{
    const auto read = readSiteFile(invocation_.file);
    if (!read)
        return kExitBadInput;
    const QList<SavedDevice>& saved = *read;
    for (const QString& wanted : invocation_.addresses) {
        const bool found = std::any_of(saved.begin(), saved.end(), [&](const SavedDevice& d) { return d.source == wanted; });
        if (!found) {
            printError(QCoreApplication::translate("CommandLine", "备份里没有这台设备：%1").arg(wanted));
            return kExitBadInput;
        }
    }
    bool skipped = false;
    for (const SavedDevice& device : saved) {
        if (!invocation_.addresses.isEmpty() && !invocation_.addresses.contains(device.source))
            continue;
        // Saved while two devices answered from its address: the values mix
        // them, and belong to neither.
        if (device.conflict) {
            const QString message = QCoreApplication::translate("CommandLine", "备份时这个地址有多台设备应答（地址冲突：%1，%2），没有写入")
                                        .arg(device.source, device.macs.join(QLatin1Char(' ')));
            printError(invocation_.file + QStringLiteral(": ") + message);
            results_.append({device.source, device.mac, QStringLiteral("skipped"), {}, message});
            ++failures_;
            skipped = true;
            continue;
        }
        if (invocation_.byAddress) {
            if (std::any_of(targets_.begin(), targets_.end(), [&](const ChangeTarget& t) { return t.device == device.source; })) {
                printError(QCoreApplication::translate("CommandLine", "%1：设备重复：%2").arg(invocation_.file, device.source));
                return kExitBadInput;
            }
            targets_.append({device.source, device.values, invocation_.file, {}, device.mac});
            continue;
        }
        // Without its MAC a saved device cannot be told from whichever
        // device answers from its old address now.
        if (device.mac.isEmpty()) {
            const QString message =
                QCoreApplication::translate("CommandLine", "备份里这台设备没有 MAC，没有写入：%1（按备份时的地址写回请加 --by-address）")
                    .arg(device.source);
            printError(message);
            results_.append({device.source, {}, QStringLiteral("skipped"), {}, message});
            ++failures_;
            skipped = true;
            continue;
        }
        if (std::any_of(targets_.begin(), targets_.end(), [&](const ChangeTarget& t) { return t.mac == device.mac; })) {
            printError(QCoreApplication::translate("CommandLine", "%1：设备重复：%2").arg(invocation_.file, device.mac));
            return kExitBadInput;
        }
        targets_.append({QString(), device.values, invocation_.file, device.mac, {}});
    }
    if (targets_.isEmpty()) {
        if (skipped)
            return kExitUnconfirmed;
        printError(QCoreApplication::translate("CommandLine", "%1：备份里没有设备").arg(invocation_.file));
        return kExitBadInput;
    }
    return std::nullopt;
}

// A target named by MAC has no address until findByMac() fills it in, so this list can grow
// between prepare() and the read. An address shared by two targets is listed once.
QStringList ChangeCommand::unicastDestinations() const
{
    QStringList devices;
    for (const ChangeTarget& target : targets_)
        if (!target.device.isEmpty() && !devices.contains(target.device))
            devices.append(target.device);
    return devices;
}

bool ChangeCommand::needsScan() const
{
    return std::any_of(targets_.begin(), targets_.end(), [](const ChangeTarget& t) { return !t.mac.isEmpty(); });
}

bool ChangeCommand::skipsUnwritable() const
{
    return invocation_.command == Command::Apply || invocation_.command == Command::Restore;
}

std::optional<DeviceReading> ChangeCommand::heard(const QString& address) const
{
    const bool pinned = pin_ && pin_->address() == address;
    for (const DeviceReader* reader : {reader_.get(), scanner_.get(), proof_.get()})
        if (reader && (!pinned || reader == reader_.get()))
            if (auto reading = reader->reading(address))
                return reading;
    return std::nullopt;
}

bool ChangeCommand::heardAll(const QString& address) const
{
    if (reader_ && reader_->reading(address))
        return reader_->hasWanted(address);
    return !(pin_ && pin_->address() == address) && scanner_ && scanner_->hasWanted(address);
}

QStringList ChangeCommand::macsHeardAt(const QString& address, bool* differed) const
{
    QStringList macs;
    *differed = false;
    const bool pinned = pin_ && pin_->address() == address;
    for (const DeviceReader* reader : {proof_.get(), scanner_.get(), reader_.get()}) {
        // The broadcast reads heard every unit there; the pinned entry sends the unicast read to one.
        if (!reader || (pinned && reader != reader_.get()))
            continue;
        const auto reading = reader->reading(address);
        if (!reading)
            continue;
        for (const std::string& mac : reading->macs)
            macs.append(QString::fromStdString(mac));
        if (reading->record.mac)
            macs.append(QString::fromStdString(reading->record.mac->toString()));
        // Two devices whose block-0 replies were both lost still differ.
        if (reading->conflict && reading->macs.size() < 2)
            *differed = true;
    }
    return macs;
}

// A new entry starts as "skipped", so a step that passes over a device needs to add only the
// message. Appending can move the list's storage, so a returned reference lasts only until another
// entry is added. checkAll() can hold one because readDevices() has entered every target's key by
// then.
DeviceResult& ChangeCommand::resultOf(const QString& device)
{
    for (DeviceResult& result : results_)
        if (result.address == device)
            return result;
    results_.append({device, {}, QStringLiteral("skipped"), {}, {}});
    return results_.last();
}

void ChangeCommand::finish(int status)
{
    progress_->stop();
    if (pin_)
        pin_->remove();
    if (invocation_.reboot.afterWrite && !dryRun())
        for (DeviceResult& result : results_)
            result.rebooted = result.rebooted.value_or(false);
    if (json())
        printOut(changeReportJson(results_));
    emit done(status);
}

void ChangeCommand::start()
{
    progress_ = std::make_unique<ProgressLine>([this] { return progressText(); });
    progress_->start();
    if (!needsScan()) {
        proveAddresses();
        return;
    }
    DeviceReader::Options options;
    options.offsets = QList<quint16>(kLayoutBlocks.begin(), kLayoutBlocks.end());
    options.wait = invocation_.wait;
    options.parallel = invocation_.parallel;
    scanner_ = std::make_unique<DeviceReader>(link_, options);
    connect(scanner_.get(), &DeviceReader::finished, this, &ChangeCommand::findByMac);
    scanner_->scan({});
}

void ChangeCommand::proveAddresses()
{
    QStringList broadcasts;
    const auto interfaces = systemInterfaces();
    for (const QString& address : unicastDestinations() + probeAddresses()) {
        for (const QString& broadcast : proofBroadcasts(interfaces, QHostAddress(address)))
            if (!broadcasts.contains(broadcast))
                broadcasts.append(broadcast);
    }
    if (broadcasts.isEmpty()) {
        readDevices();
        return;
    }
    proof_ = std::make_unique<DeviceReader>(link_, settingsBlockOnce(invocation_.wait));
    connect(proof_.get(), &DeviceReader::finished, this, &ChangeCommand::readDevices);
    proof_->scan(broadcasts);
}

void ChangeCommand::findByMac()
{
    const auto heard = heardAddresses(scanner_->readings());
    for (ChangeTarget& target : targets_) {
        if (target.mac.isEmpty())
            continue;
        const MacLocation location = locateMac(heard, target.mac.toStdString());
        if (location.kind == MacLocation::Kind::At)
            target.device = QString::fromStdString(location.addresses.front());
        else if (location.kind == MacLocation::Kind::Ambiguous)
            for (const std::string& address : location.addresses)
                target.macAddresses.append(QString::fromStdString(address));
        pinIfShared(target);
    }
    readDevices();
}

void ChangeCommand::pinIfShared(const ChangeTarget& target)
{
    if (invocation_.command != Command::Write || target.mac.isEmpty() || target.device.isEmpty() || pin_)
        return;
    const auto reading = scanner_->reading(target.device);
    if (!reading || !reading->conflict || !mayChangeNetwork())
        return;
    auto pin = std::make_unique<NeighbourPin>(target.device);
    if (const auto failure = pin->prepare()) {
        printError(*failure);
        return;
    }
    if (!pin->pin(target.mac))
        pin_ = std::move(pin);
}

void ChangeCommand::readDevices()
{
    // An address outside the machine's networks that nothing reached: a
    // temporary address in its network is tried once, before anything is
    // written anywhere.
    if (const QString unreached = firstUnreachedOutside(unicastDestinations() + probeAddresses(), link_);
        !unreached.isEmpty() && !aliasTried_.contains(unreached)) {
        aliasTried_.append(unreached);
        QStringList taken;
        for (const DeviceReading& reading : proof_ ? proof_->readings() : QList<DeviceReading>{})
            taken.append(reading.source);
        alias_ = std::make_unique<TemporaryAlias>(link_, unreached, taken, invocation_.wait);
        connect(alias_.get(), &TemporaryAlias::reached, this, &ChangeCommand::proveAddresses);
        connect(alias_.get(), &TemporaryAlias::failed, this, &ChangeCommand::finish);
        alias_->start();
        return;
    }
    if (const auto unreachable = firstUnreachableAfterProof(unicastDestinations() + probeAddresses(), link_)) {
        printError(*unreachable);
        finish(kExitNoNetwork);
        return;
    }
    for (const ChangeTarget& target : targets_)
        resultOf(resultKey(target));
    QStringList addresses;
    for (const QString& address : unicastDestinations() + probeAddresses()) {
        const bool pinned = pin_ && pin_->address() == address;
        if (!pinned && scanner_ && scanner_->reading(address) && scanner_->hasWanted(address))
            continue;
        // An address in conflict is sent nothing at all.
        bool differed = false;
        if (identityRefusal(address, macsHeardAt(address, &differed), differed, {}))
            continue;
        addresses.append(address);
    }
    DeviceReader::Options options;
    options.offsets = QList<quint16>(kLayoutBlocks.begin(), kLayoutBlocks.end());
    options.wait = invocation_.wait;
    options.parallel = invocation_.parallel;
    reader_ = std::make_unique<DeviceReader>(link_, options);
    if (addresses.isEmpty()) {
        QMetaObject::invokeMethod(this, &ChangeCommand::checkAll, Qt::QueuedConnection);
        return;
    }
    connect(reader_.get(), &DeviceReader::finished, this, &ChangeCommand::checkAll);
    reader_->read(addresses);
}

QStringList ChangeCommand::probeAddresses() const
{
    const QStringList targets = unicastDestinations();
    QStringList probes;
    // If device A is to move to B's present address and B to a new one, only B's new address is
    // probed: B's present address is read as a target anyway.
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
    // The devices returned here still have the result "skipped" from resultOf(), so only the
    // message is added. The run is not ended here: finishIfDone() does that when the writes under
    // way are over, with kExitInterrupted.
    const QStringList skipped = batch_->stopStarting();
    printError(QCoreApplication::translate("CommandLine", "已中断：已开始的下发会做完并核对（再按一次 Ctrl-C 立即退出）"));
    for (const QString& device : skipped) {
        printError(QCoreApplication::translate("CommandLine", "没有写入：%1").arg(device));
        resultOf(device).message = QCoreApplication::translate("CommandLine", "已中断，没有写入");
    }
}

QString ChangeCommand::progressText() const
{
    // batch_ is made only after the checks, so its absence marks the reading stage. Within that
    // stage reader_, once made, takes over from scanner_.
    if (!batch_)
        return QCoreApplication::translate("CommandLine", "读取：")
             + readProgressText(reader_ ? reader_->progress() : scanner_->progress());
    const QString writes = QCoreApplication::translate("CommandLine", "下发：已完成 %1/%2，已确认 %3")
                               .arg(batch_->finishedCount())
                               .arg(batch_->total())
                               .arg(batch_->confirmedCount());
    if (!follower_ || follower_->active() == 0)
        return writes;
    return writes + QCoreApplication::translate("CommandLine", "；等待重启后应答 %1 台").arg(follower_->active());
}

void ChangeCommand::checkAll()
{
    QList<Checked> checked;
    QStringList refusals;
    QHash<QString, QString> firstTarget;  // by address: how the first target there was named
    for (const ChangeTarget& target : targets_) {
        DeviceResult& report = resultOf(resultKey(target));
        const QString origin = target.origin.isEmpty() ? QString() : target.origin + QStringLiteral(": ");
        if (!target.refusal.isEmpty()) {
            report.message = origin + target.refusal;
            printError(report.message);
            ++failures_;
            continue;
        }
        if (!target.macAddresses.isEmpty()) {
            report.mac = target.mac;
            report.message = origin + sameMacText(target.mac, target.macAddresses)
                           + QCoreApplication::translate("CommandLine", "，没有写入");
            printError(report.message);
            ++failures_;
            continue;
        }
        if (target.device.isEmpty()) {
            report.mac = target.mac;
            report.message = origin + QCoreApplication::translate("CommandLine", "没有找到这台设备（没有应答），没有写入：%1").arg(target.mac);
            bool differed = false;
            QStringList there = target.lastAt.isEmpty() ? QStringList() : macsHeardAt(target.lastAt, &differed);
            there.removeDuplicates();
            if (!there.isEmpty())
                report.message += QCoreApplication::translate("CommandLine", "；在 %1 应答的是另一台设备（MAC %2）")
                                      .arg(target.lastAt, there.join(QLatin1Char(' ')));
            printError(report.message);
            ++failures_;
            continue;
        }
        // Two devices answer from the address: a write would reach whichever
        // one the network picks, and their mixed record says nothing true.
        bool differed = false;
        if (const auto refusal = identityRefusal(target.device, macsHeardAt(target.device, &differed), differed, target.mac)) {
            report.message = *refusal + QCoreApplication::translate("CommandLine", "，没有写入");
            if (!target.mac.isEmpty())
                report.message = origin + target.mac + QStringLiteral(" ") + report.message
                               + (invocation_.command == Command::Write && !pin_ ? pinHint() : QString());
            printError(report.message);
            ++failures_;
            continue;
        }
        const auto reading = heard(target.device);
        if (!reading || !heardAll(target.device)) {
            report.message = reading ? QCoreApplication::translate("CommandLine", "设备应答不完整，没有写入：%1").arg(target.device)
                                     : QCoreApplication::translate("CommandLine", "设备没有应答，没有写入：%1").arg(target.device);
            printError(report.message);
            ++failures_;
            continue;
        }
        const QString named = target.mac.isEmpty() ? target.device : target.mac;
        if (const auto earlier = firstTarget.constFind(target.device); earlier != firstTarget.constEnd()) {
            refusals.append(origin + QCoreApplication::translate("CommandLine", "设备重复：%1 与 %2 是同一台设备（%3）")
                                         .arg(named, *earlier, target.device));
            report.result = QStringLiteral("refused");
            report.message = refusals.last();
            continue;
        }
        firstTarget.insert(target.device, named);
        if (reading->record.mac)
            report.mac = QString::fromStdString(reading->record.mac->toString());
        // Replaced hardware is what --by-address is for, but a MAC other
        // than the saved one may as well be the wrong cabinet: said, per device.
        if (!target.savedMac.isEmpty() && !sameMac(report.mac.toStdString(), target.savedMac.toStdString()))
            printError(QCoreApplication::translate("CommandLine", "%1：MAC 与备份不同（备份 %2，现在 %3），按地址写回")
                           .arg(target.device, target.savedMac,
                                report.mac.isEmpty() ? QCoreApplication::translate("CommandLine", "（无）") : report.mac));
        const std::string device = target.device.toStdString();
        const bool unchanged = holdsChanges(device, reading->record, target.changes);
        auto result = checkChange(device, reading->record, target.changes);
        if (const auto* refusal = std::get_if<Refusal>(&result)) {
            // The device holds these values already: whatever is wrong with
            // them, nothing is to be written.
            if (unchanged) {
                report.result = QStringLiteral("unchanged");
                unchangedOnly_.append(target.device);
                continue;
            }
            report.result = QStringLiteral("refused");
            report.message = origin + QString::fromStdString(refusal->message);
            if (skipsUnwritable()) {
                report.message += QCoreApplication::translate("CommandLine", "，没有写入");
                printError(report.message);
                ++failures_;
                continue;
            }
            refusals.append(report.message);
            continue;
        }
        checked.append({target.device, std::get<CheckedChange>(std::move(result)), report.mac, &report, origin, &target});
    }

    // The taken-address check sees the run as a whole: an address that a
    // device of this run leaves is free for another (swaps, rotations).
    std::vector<PlannedDevice> planned;
    for (const Checked& device : checked) {
        const auto after = addressAfterBoot(device.change.plan.parameters);
        const bool leaves = !device.change.differences.empty() && after != device.device.toStdString();
        planned.push_back({device.device.toStdString(), leaves});
    }
    for (Checked& device : checked) {
        const auto reading = heard(device.device);
        const ChangeTarget& target = *device.target;
        const bool fromPlan = !target.origin.isEmpty();
        const AddressCheck check{
            target.device, reading->record, device.change.plan.parameters,
            [this, &planned](const QString& address) -> std::optional<std::string> {
                const auto other = heard(address);
                if (!other)
                    return std::nullopt;
                if (vacatedByPlan(planned, address.toStdString())) {
                    holdReboots_ = true;
                    return std::nullopt;
                }
                return other->record.mac ? other->record.mac->toString() : std::string();
            },
            [fromPlan](Field field) {
                const FieldInfo& info = fieldInfo(field);
                return fromPlan ? std::string(info.key) : "--" + std::string(info.option);
            },
            invocation_.force, link_.outsideAdapter(target.device).has_value()};
        if (const auto refusal = checkAddressWrite(check)) {
            refusals.append(device.origin + QString::fromStdString(refusal->message));
            device.report->result = QStringLiteral("refused");
            device.report->message = refusals.last();
            device.report = nullptr;
            continue;
        }
        device.report->fields = writtenFields(&reading->record, device.change.plan.parameters);
        if (device.change.differences.empty())
            device.report->fields.clear();
    }
    checked.removeIf([](const Checked& device) { return device.report == nullptr; });
    // A MAC never heard has no address to stand in the report.
    for (DeviceResult& result : results_)
        if (normalizedMacText(result.address.toStdString()))
            result.address.clear();

    if (!refusals.isEmpty()) {
        for (const QString& refusal : refusals)
            printError(refusal);
        const QString refused = QCoreApplication::translate("CommandLine", "有参数错误，没有写入任何设备");
        printError(refused);
        for (const Checked& device : checked)
            resultOf(device.device).message = refused;
        finish(kExitBadInput);
        return;
    }

    if (dryRun()) {
        QString out;
        for (const QString& device : std::as_const(unchangedOnly_))
            out += QCoreApplication::translate("CommandLine", "%1  无需修改\n").arg(device);
        for (const Checked& device : checked) {
            resultOf(device.device).result = device.change.differences.empty() ? QStringLiteral("unchanged")
                                                                               : QStringLiteral("would-change");
            if (device.change.differences.empty())
                out += QCoreApplication::translate("CommandLine", "%1  无需修改\n").arg(device.device);
            for (const FieldDifference& difference : device.change.differences)
                out += QStringLiteral("%1  %2: %3 -> %4\n")
                           .arg(device.device, QString::fromUtf8(difference.column.data(),
                                                                  static_cast<qsizetype>(difference.column.size())),
                                terminalText(difference.before), terminalText(difference.after));
        }
        if (!json())
            printOut(out.toUtf8());
        finish(failures_ > 0 ? kExitUnconfirmed : kExitDone);
        return;
    }
    writeAll(checked);
}

void ChangeCommand::show(DevicePipeline& device, const DevicePipeline::Outcome& outcome)
{
    DeviceResult& result = resultOf(device.device());
    if (outcome.ok) {
        result.result = outcome.result;
        // The JSON report on standard output stays one document.
        if (!json())
            printOut((outcome.line + QLatin1Char('\n')).toUtf8());
        return;
    }
    ++failures_;
    result.result = outcome.result;
    result.message = outcome.line;
    printError(outcome.line);
}

void ChangeCommand::writeAll(QList<Checked>& checked)
{
    QList<std::pair<QString, Settings>> writes;
    if (!json())
        for (const QString& device : std::as_const(unchangedOnly_))
            printOut(QCoreApplication::translate("CommandLine", "%1  无需修改\n").arg(device).toUtf8());
    for (Checked& device : checked) {
        auto pipeline = std::make_unique<DevicePipeline>(link_, device.device, device.mac, std::move(device.change),
                                                         device.report->fields);
        if (device.target)
            pipeline->setReplaces(device.target->replaces);
        byDevice_.insert(pipeline->device(), pipeline.get());
        // The device holds these values already: writing them again would
        // only cost time, and it is not rebooted either.
        if (pipeline->writes()) {
            writes.append({pipeline->device(), pipeline->parameters()});
            pipeline->writing();
            connect(pipeline.get(), &DevicePipeline::otherDeviceHeard, this,
                    [this](const QString& address) { QMetaObject::invokeMethod(this, [this, address] { batch_->stop(address); }, Qt::QueuedConnection); });
        } else {
            resultOf(pipeline->device()).result = QStringLiteral("unchanged");
            if (!json())
                printOut(QCoreApplication::translate("CommandLine", "%1  无需修改\n").arg(pipeline->device()).toUtf8());
        }
        pipelines_.push_back(std::move(pipeline));
    }
    // Made after the pipelines: each pipeline sees a reply before they do.
    batch_ = std::make_unique<WriteBatch>(link_, invocation_.parallel);
    if (invocation_.reboot.afterWrite) {
        RebootFollower::Timing timing;
        timing.wait = invocation_.reboot.wait;
        follower_ = std::make_unique<RebootFollower>(link_, timing);
        follower_->recordTo(&log_);
        connect(follower_.get(), &RebootFollower::finished, this,
                [this](quint64 id, const QString&, const RebootVerdict& verdict) {
                    for (const auto& pipeline : pipelines_)
                        if (pipeline->followId() == id) {
                            const auto outcome = pipeline->followed(verdict, invocation_.reboot.wait);
                            // The write was confirmed: the result stays, its line is the reboot's.
                            DeviceResult& result = resultOf(pipeline->device());
                            result.message = outcome.line;
                            // A verdict spoiled by another device answering there tells no reboot.
                            result.rebooted = rebootSeen(verdict) && (outcome.ok || verdict.kind != RebootVerdict::Kind::Confirmed);
                            if (outcome.ok) {
                                if (!json())
                                    printOut((outcome.line + QLatin1Char('\n')).toUtf8());
                            } else {
                                show(*pipeline, outcome);
                            }
                        }
                    finishIfDone();
                });
    }
    connect(batch_.get(), &WriteBatch::deviceFinished, this,
            [this](const QString& device, const WriteVerdict& verdict) {
                DevicePipeline& pipeline = *byDevice_.value(device);
                const auto outcome = pipeline.written(verdict, log_);
                show(pipeline, outcome);
                if (outcome.ok)
                    rebootAndFollow(pipeline);
            });
    connect(batch_.get(), &WriteBatch::finished, this, [this] {
        batchFinished_ = true;
        for (DevicePipeline* held : std::exchange(heldReboots_, {}))
            rebootAndFollow(*held);
        finishIfDone();
    });
    batch_->start(writes);
}

void ChangeCommand::rebootAndFollow(DevicePipeline& device)
{
    // Only a confirmed write is followed by a reboot: a device left half
    // written should not start from what it holds.
    if (!follower_ || interrupted_)
        return;
    if (holdReboots_ && !batchFinished_) {
        heldReboots_.append(&device);
        return;
    }
    device.reboot(*follower_);
}

void ChangeCommand::finishIfDone()
{
    // Called by the end of the batch and by each reboot report, in whichever order they come. If
    // the batch ends while two devices are restarting, active() is 2 and the run goes on.
    if (!batchFinished_ || (follower_ && follower_->active() > 0))
        return;
    // An interrupt outranks failures: interrupted with two failures still gives kExitInterrupted.
    finish(interrupted_ ? kExitInterrupted : failures_ > 0 ? kExitUnconfirmed : kExitDone);
}

} // namespace korvane
