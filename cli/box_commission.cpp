#include "box_commission.h"

#include "cli/address_checks.h"
#include "cli/box_rows.h"
#include "cli/commission_files.h"
#include "cli/exit_status.h"
#include "cli/network_check.h"
#include "cli/reboot_report.h"
#include "cli/settings_block_read.h"
#include "form/fields.h"
#include "platform/byte_array_bridge.h"
#include "platform/device_link.h"
#include "platform/local_interface.h"
#include "protocol/block_reply.h"
#include "protocol/device_record.h"
#include "protocol/mac.h"
#include "protocol/read_block_request.h"
#include "protocol/written_fields.h"

#include <QCoreApplication>

namespace korvane {

namespace {

// Broadcasts within the collection window: a reply lost once is heard the next time.
constexpr int kCollectPolls = 4;

std::string columnOf(Field field)
{
    return std::string(fieldInfo(field).key);
}

QString joined(const QStringList& items)
{
    return items.join(QCoreApplication::translate("CommandLine", "、"));
}

} // namespace

BoxCommission::~BoxCommission() = default;

std::optional<int> BoxCommission::prepare()
{
    return openCommissionFiles(invocation_, rows_, log_);
}

QString BoxCommission::rowIp(const Unit& unit) const
{
    return QString::fromStdString(rowOf(unit).changes.ip->toString());
}

void BoxCommission::start()
{
    progress_ = std::make_unique<ProgressLine>([this] { return progressText(); });
    progress_->start();
    pin_ = std::make_unique<NeighbourPin>(invocation_.at);
    if (const auto failure = pin_->prepare()) {
        progress_->erase();
        printError(*failure);
        end(kExitNoNetwork);
        return;
    }
    connect(&link_, &DeviceLink::datagramReceived, this, &BoxCommission::onDatagram);
    const QHostAddress broadcast = adapterBroadcast(systemInterfaces(), QHostAddress(invocation_.at));
    pollAddress_ = broadcast.isNull() ? invocation_.at : broadcast.toString();
    printError(QCoreApplication::translate("CommandLine", "收集 %1 上所有设备的 MAC（广播 %2 秒），计划 %3 行；日志 %4")
                   .arg(invocation_.at)
                   .arg(kCollectWindow.count() / 1000.0)
                   .arg(rows_.size())
                   .arg(log_.fileName()));
    collectTimer_.setInterval(kCollectWindow / kCollectPolls);
    connect(&collectTimer_, &QTimer::timeout, this, &BoxCommission::collect);
    collectTimer_.start();
    link_.send(pollAddress_, toByteArray(encodeReadBlockRequest(0)));
}

void BoxCommission::onDatagram(const QString& source, const QByteArray& datagram)
{
    if (stage_ != Stage::Collecting || source != invocation_.at)
        return;
    const auto parsed = parseBlockReply(asBytes(datagram));
    if (const auto* reply = std::get_if<BlockReply>(&parsed))
        heard_.take(*reply);
}

void BoxCommission::collect()
{
    if (++collectPolls_ < kCollectPolls) {
        link_.send(pollAddress_, toByteArray(encodeReadBlockRequest(0)));
        return;
    }
    collectTimer_.stop();
    collected();
}

void BoxCommission::collected()
{
    progress_->erase();
    std::vector<std::string> macs = heard_.macs();
    const BoxRows box = assignBoxRows(rows_, macs);
    if (box.units.empty() && box.withoutRow.empty()) {
        printError(QCoreApplication::translate("CommandLine", "%1 上没有设备应答，什么也没有写入").arg(invocation_.at));
        end(kExitUnconfirmed);
        return;
    }
    QStringList all;
    for (const BoxRows::Unit& unit : box.units)
        all.append(QString::fromStdString(unit.mac));
    for (const std::string& mac : box.withoutRow)
        all.append(QString::fromStdString(mac));
    all.sort();
    printError(QCoreApplication::translate("CommandLine", "%1 上有 %2 台设备：%3").arg(invocation_.at).arg(all.size()).arg(joined(all)));
    const bool byMac = !rows_.empty() && !rows_.front().device.empty();
    for (const std::string& mac : box.withoutRow) {
        printError(QCoreApplication::translate("CommandLine", "MAC %1 没有对应的计划行，没有写入").arg(QString::fromStdString(mac)));
        appendCommissionLog(log_, QString::fromStdString(mac), invocation_.at, {}, QStringLiteral("no-row"));
        ++unmatched_;
    }
    for (const std::size_t row : box.withoutUnit) {
        const QString origin = planRowOrigin(invocation_, rows_[row]);
        if (byMac)
            printError(QCoreApplication::translate("CommandLine", "%1: MAC %2 没有在 %3 应答，这一行没有用")
                           .arg(origin, QString::fromStdString(rows_[row].device), invocation_.at));
        else
            printError(QCoreApplication::translate("CommandLine", "%1: 没有设备用这一行（%2 上只有 %3 台）")
                           .arg(origin, invocation_.at)
                           .arg(all.size()));
        ++unmatched_;
    }
    units_.reserve(box.units.size());
    for (const BoxRows::Unit& unit : box.units)
        units_.push_back({QString::fromStdString(unit.mac), unit.row, nullptr, nullptr, std::nullopt, false});

    RebootFollower::Timing timing;
    timing.wait = invocation_.reboot.wait;
    follower_ = std::make_unique<RebootFollower>(link_, timing);
    // Every unit still at the factory address would answer a broadcast there.
    follower_->searchByBroadcast(false);
    follower_->recordTo(&changes_);
    connect(follower_.get(), &RebootFollower::wentSilent, this, &BoxCommission::wentSilent);
    connect(follower_.get(), &RebootFollower::finished, this,
            [this](quint64 id, const QString&, const RebootVerdict& verdict) { followed(id, verdict); });
    current_ = 0;
    // Whether a device already answers from a new address is asked of all
    // the rows' addresses at once, not unit by unit.
    QStringList addresses;
    for (const Unit& u : units_) {
        const QString ip = rowIp(u);
        if (ip != invocation_.at && !unreachableReason(ip))
            addresses.append(ip);
    }
    taken_ = std::make_unique<DeviceReader>(link_, settingsBlockOnce(invocation_.wait));
    connect(taken_.get(), &DeviceReader::finished, this, &BoxCommission::nextUnit);
    stage_ = Stage::Reading;
    if (addresses.isEmpty()) {
        nextUnit();
        return;
    }
    taken_->read(addresses);
}

void BoxCommission::nextUnit()
{
    if (stage_ == Stage::Ended)
        return;
    if (current_ >= units_.size() || stopped_ || interrupted_) {
        stage_ = Stage::Following;
        pin_->remove();
        if (follower_)
            follower_->searchByBroadcast(true);
        finishIfDone();
        return;
    }
    if (const auto failure = pin_->pin(unit().mac)) {
        stopped_ = true;
        skip(false, *failure, QStringLiteral("not-pinned"), {});
        return;
    }
    stage_ = Stage::Reading;
    DeviceReader::Options options;
    options.offsets = QList<quint16>(kLayoutBlocks.begin(), kLayoutBlocks.end());
    options.wait = invocation_.wait;
    reader_ = std::make_unique<DeviceReader>(link_, options);
    connect(reader_.get(), &DeviceReader::finished, this, &BoxCommission::checkAndWrite);
    reader_->read({invocation_.at});
}

void BoxCommission::checkAndWrite()
{
    const auto reading = reader_->reading(invocation_.at);
    const QString origin = planRowOrigin(invocation_, rowOf(unit()));
    if (!reading || !reader_->hasWanted(invocation_.at)) {
        skip(false, QCoreApplication::translate("CommandLine", "%1  MAC %2 没有完整应答，没有写入").arg(invocation_.at, unit().mac),
             QStringLiteral("unread"), {});
        return;
    }
    // The pin decides who hears a unicast; the unit's own MAC proves it did.
    if (reading->record.mac != Mac::parse(unit().mac.toStdString())) {
        const QString other = reading->record.mac ? QString::fromStdString(reading->record.mac->toString()) : QString();
        skip(false, QCoreApplication::translate("CommandLine", "%1 应答的是另一台设备：MAC %2，不是 %3，没有写入").arg(invocation_.at, other, unit().mac),
             QStringLiteral("conflict:") + other, {});
        return;
    }
    auto result = checkChange(invocation_.at.toStdString(), reading->record, rowOf(unit()).changes);
    if (const auto* refusal = std::get_if<Refusal>(&result)) {
        skip(false, origin + QStringLiteral(": ") + QString::fromStdString(refusal->message), QStringLiteral("refused"), {});
        return;
    }
    change_ = std::get<CheckedChange>(std::move(result));
    const AddressCheck check{
        invocation_.at, reading->record, change_->plan.parameters,
        [this](const QString& address) -> std::optional<std::string> {
            const auto heard = address == invocation_.at ? reader_->reading(address) : taken_->reading(address);
            if (!heard)
                return std::nullopt;
            return heard->record.mac ? heard->record.mac->toString() : std::string();
        },
        columnOf, invocation_.force};
    if (const auto refusal = checkAddressWrite(check)) {
        skip(false, origin + QStringLiteral(": ") + QString::fromStdString(refusal->message), QStringLiteral("refused"), {});
        return;
    }

    stage_ = Stage::Writing;
    Unit& current = unit();
    current.pipeline = std::make_unique<DevicePipeline>(link_, invocation_.at, current.mac, *change_,
                                                        writtenFields(&reading->record, change_->plan.parameters));
    current.pipeline->writing();
    // Made after the pipeline: the pipeline sees each read-back first.
    current.writer = std::make_unique<VerifiedWriter>(link_);
    VerifiedWriter* writer = current.writer.get();
    connect(current.pipeline.get(), &DevicePipeline::otherDeviceHeard, this, [this, writer](const QString& address) {
        if (stage_ == Stage::Writing && address == invocation_.at)
            QMetaObject::invokeMethod(this, [this, writer] { writer->stop(invocation_.at); }, Qt::QueuedConnection);
    });
    connect(writer, &VerifiedWriter::finished, this,
            [this](quint64, const QString&, const WriteVerdict& verdict) { written(verdict); });
    writer->start(invocation_.at, change_->plan.parameters);
}

void BoxCommission::written(const WriteVerdict& verdict)
{
    Unit& current = unit();
    const DevicePipeline::Outcome outcome = current.pipeline->written(verdict, changes_);
    if (!current.pipeline->otherMac().isEmpty()) {
        skip(false, outcome.line, QStringLiteral("conflict:") + current.pipeline->otherMac(), {});
        return;
    }
    if (!outcome.ok) {
        skip(false, QString(outcome.line).replace(QLatin1Char('\n'), QCoreApplication::translate("CommandLine", "：")),
             QStringLiteral("unconfirmed"), {});
        return;
    }
    // Interrupted: the unit holds the plan's values, verified, and is not rebooted.
    if (interrupted_) {
        skip(false, QCoreApplication::translate("CommandLine", "%1  已写入并核对（MAC %2），已中断，没有重启").arg(invocation_.at, current.mac),
             QStringLiteral("written-not-rebooted"), invocation_.at);
        return;
    }
    stage_ = Stage::Rebooting;
    current.followId = current.pipeline->reboot(*follower_);
}

void BoxCommission::wentSilent(quint64 id)
{
    // Booting: the pin may go to the next unit.
    if (stage_ == Stage::Rebooting && unit().followId == id) {
        ++current_;
        nextUnit();
    }
}

void BoxCommission::followed(quint64 id, const RebootVerdict& verdict)
{
    const auto found = std::find_if(units_.begin(), units_.end(), [id](const Unit& u) { return u.followId == id; });
    if (stage_ == Stage::Ended || found == units_.end() || found->settled)
        return;
    const DevicePipeline::Outcome outcome = found->pipeline->followed(verdict, invocation_.reboot.wait);
    settle(*found, outcome.ok, outcome.line, rebootResultWord(verdict), outcome.seenAt);
    // It never fell silent: the pin is free all the same.
    if (stage_ == Stage::Rebooting && &*found == &unit()) {
        ++current_;
        nextUnit();
        return;
    }
    finishIfDone();
}

void BoxCommission::skip(bool ok, const QString& line, const QString& result, const QString& answersAt)
{
    settle(unit(), ok, line, result, answersAt);
    ++current_;
    nextUnit();
}

void BoxCommission::settle(Unit& unit, bool ok, const QString& line, const QString& result, const QString& answersAt)
{
    progress_->erase();
    if (ok)
        printOut((line + QLatin1Char('\n')).toUtf8());
    else
        printError(line);
    unit.settled = true;
    const QString ip = answersAt.isEmpty() ? rowIp(unit) : answersAt;
    const QString deviceId = unit.pipeline ? QString::fromStdString(unit.pipeline->parameters().deviceId.value_or(""))
                                           : QString::fromStdString(rowOf(unit).changes.deviceId.value_or(""));
    appendCommissionLog(log_, unit.mac, ip, deviceId, result);
    if (ok) {
        ++confirmed_;
        return;
    }
    ++failures_;
    if (!invocation_.keepGoing && !interrupted_ && !std::exchange(stopped_, true))
        printError(QCoreApplication::translate("CommandLine", "有设备失败，其余设备不再写入（继续写入请加 --keep-going）"));
}

void BoxCommission::finishIfDone()
{
    if (stage_ != Stage::Following)
        return;
    if (interrupted_) {
        for (Unit& u : units_)
            if (u.followId && !u.settled)
                settle(u, false, QCoreApplication::translate("CommandLine", "已中断：MAC %1 已写入并核对，已发送重启命令，没有等它应答").arg(u.mac),
                       QStringLiteral("rebooted-not-followed"), {});
        endInterrupted();
        return;
    }
    if (std::any_of(units_.begin(), units_.end(), [](const Unit& u) { return u.followId && !u.settled; }))
        return;
    const auto untouched = std::count_if(units_.begin(), units_.end(), [](const Unit& u) { return !u.settled; });
    if (untouched > 0)
        printError(QCoreApplication::translate("CommandLine", "已完成 %1 台，失败 %2 台，没有写入 %3 台；日志 %4")
                       .arg(confirmed_)
                       .arg(failures_)
                       .arg(untouched)
                       .arg(log_.fileName()));
    end(failures_ > 0 || unmatched_ > 0 || untouched > 0 ? kExitUnconfirmed : kExitDone);
}

void BoxCommission::interrupt()
{
    if (stage_ == Stage::Ended)
        return;
    progress_->erase();
    // A unit being written is finished and verified first: half a write
    // would leave it with part of the plan's row.
    if (stage_ == Stage::Writing) {
        if (!std::exchange(interrupted_, true)) {
            printError(QCoreApplication::translate("CommandLine", "已中断：正在写入的设备 %1 会写完、核对并记入日志（再按一次 Ctrl-C 立即退出）").arg(unit().mac));
            // Ended at once, the program leaves its pinned entry behind.
            printError(QCoreApplication::translate("CommandLine", "立即退出时固定的邻居表项会留下，删除：%1").arg(pin_->removalCommand()));
        }
        return;
    }
    interrupted_ = true;
    collectTimer_.stop();
    if (reader_)
        reader_->disconnect(this);
    if (taken_)
        taken_->disconnect(this);
    printError(QCoreApplication::translate("CommandLine", "已中断"));
    stage_ = Stage::Following;
    if (pin_)
        pin_->remove();
    finishIfDone();
}

void BoxCommission::endInterrupted()
{
    const auto settled = std::count_if(units_.begin(), units_.end(), [](const Unit& u) { return u.settled; });
    printError(QCoreApplication::translate("CommandLine", "已完成 %1 台，失败 %2 台，计划还剩 %3 行；日志 %4")
                   .arg(confirmed_)
                   .arg(failures_)
                   .arg(static_cast<qsizetype>(rows_.size()) - settled)
                   .arg(log_.fileName()));
    end(kExitInterrupted);
}

void BoxCommission::end(int status)
{
    if (std::exchange(stage_, Stage::Ended) == Stage::Ended)
        return;
    collectTimer_.stop();
    if (progress_)
        progress_->stop();
    if (pin_)
        pin_->remove();
    log_.close();
    emit done(status);
}

QString BoxCommission::progressText() const
{
    const auto following = std::count_if(units_.begin(), units_.end(), [](const Unit& u) { return u.followId && !u.settled; });
    switch (stage_) {
    case Stage::Collecting:
        return QCoreApplication::translate("CommandLine", "收集 %1 上的设备（已听到 %2 台）").arg(invocation_.at).arg(heard_.macs().size());
    case Stage::Reading:
    case Stage::Writing:
    case Stage::Rebooting:
        if (current_ >= units_.size())
            break;
        return QCoreApplication::translate("CommandLine", "第 %1/%2 台（MAC %3）→ %4，%5 台在重启，已完成 %6 台")
            .arg(current_ + 1)
            .arg(units_.size())
            .arg(units_[current_].mac, rowIp(units_[current_]))
            .arg(following)
            .arg(confirmed_);
    case Stage::Following:
        return QCoreApplication::translate("CommandLine", "等 %1 台设备在新地址应答，已完成 %2 台").arg(following).arg(confirmed_);
    case Stage::Ended:
        break;
    }
    return {};
}

} // namespace korvane
