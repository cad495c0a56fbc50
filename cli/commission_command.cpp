/*
 * Hands out a plan's rows to units that appear one after another at the same factory address. Each
 * unit passes through the stages Waiting, Reading, Writing and Following; settle() then logs it,
 * moves to the next row and goes back to waiting. A timer polls the factory address, and
 * onDatagram() interprets the replies by stage: they announce a new unit, reveal two units at
 * once, or belong to the next unit while the current one reboots. next_ marks the row in use and
 * grows only in settle(), so row() stays the same throughout one unit.
 */
#include "commission_command.h"

#include "cli/address_checks.h"
#include "cli/commission_files.h"
#include "cli/mac_text.h"
#include "cli/exit_status.h"
#include "cli/network_check.h"
#include "cli/privilege_name.h"
#include "cli/reboot_report.h"
#include "form/messages.h"
#include "platform/byte_array_bridge.h"
#include "platform/device_link.h"
#include "protocol/identity_proof.h"
#include "protocol/written_fields.h"
#include "protocol/block_reply.h"
#include "protocol/device_record.h"
#include "protocol/read_block_request.h"

#include <QCoreApplication>

#include <algorithm>

namespace korvane {

namespace {

// A unit is found within a quarter second of answering, and followed as
// closely after its reboot; four block-0 requests a second cost nothing.
constexpr std::chrono::milliseconds kPollInterval{250};
constexpr std::chrono::milliseconds kFollowPoll{100};

// The address check names a field by its plan column, so its refusals use the words the user wrote
// in the file.
std::string columnOf(Field field)
{
    return std::string(fieldInfo(field).key);
}

} // namespace

// Fills rows_ and opens log_. The later stages read changes.ip of a row without testing it, so a
// plan accepted here must have an IP address in every row.
std::optional<int> CommissionCommand::prepare()
{
    return openCommissionFiles(invocation_, rows_, log_);
}

QString CommissionCommand::rowOrigin() const
{
    return planRowOrigin(invocation_, row());
}

// Replies are connected before the first poll goes out. backToWaiting() comes last because it
// sends that poll and needs pollAddress_ to be set.
void CommissionCommand::start()
{
    progress_ = std::make_unique<ProgressLine>([this] { return progressText(); });
    progress_->start();
    connect(&link_, &DeviceLink::datagramReceived, this, &CommissionCommand::onDatagram);
    pollTimer_.setInterval(kPollInterval);
    connect(&pollTimer_, &QTimer::timeout, this, &CommissionCommand::poll);
    // all is set here only when makeCommission() could not choose the run for a whole box.
    if (invocation_.all)
        printError(QCoreApplication::translate("CommandLine", "没有管理员权限（%1），不能固定邻居表项：逐台进行，请一次只接一台").arg(privilegeName()));
    printError(QCoreApplication::translate("CommandLine", "等待 %1 上的新设备，计划 %2 行；日志 %3").arg(invocation_.at).arg(rows_.size()).arg(log_.fileName()));
    pollAddress_ = commissionPollAddress(invocation_.at);
    factoryEntry_ = std::make_unique<StaleNeighbour>(invocation_.at);
    backToWaiting();
}

void CommissionCommand::backToWaiting()
{
    // Set before sendPoll(), which picks the row to probe by the stage: next_ while waiting, the
    // one after it otherwise.
    stage_ = Stage::Waiting;
    mac_.clear();
    atFactory_ = AddressIdentity();
    // Taken out and cleared together, so nothing heard during this unit's reboot is counted again
    // for a later one.
    const AddressIdentity away = std::exchange(away_, AddressIdentity());
    const auto first = std::exchange(awayFirst_, std::nullopt);
    pollTimer_.start();
    sendPoll();
    if (!first)
        return;
    // Heard for a whole poll interval, polled all along, while the unit
    // before was away: that decides as a poll would. Heard for less, it
    // counts towards the poll just sent, which then ends that much sooner.
    const auto heardFor = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - *first);
    // Two MACs settle the matter however short the time was, since more listening cannot turn them
    // into one unit.
    if (away.conflict() || heardFor >= kPollInterval) {
        decide(away);
        return;
    }
    // A unit first heard 100 ms ago is carried over as the start of this poll's result, and the
    // timer fires after the remaining 150 ms. poll() then restores the full interval.
    atFactory_ = away;
    pollTimer_.start(kPollInterval - heardFor);
}

// True only after the reboot command, once the follower has noticed silence. Before that, a
// foreign MAC at the factory address means two units are connected together.
bool CommissionCommand::unitAway() const
{
    return stage_ == Stage::Following && pipeline_ && follower_ && pipeline_->followId()
        && follower_->fellSilent(*pipeline_->followId());
}

// Each tick sends two requests: one to the factory address and one to the address the next unit
// will get, so that its silence is already known when the unit arrives.
void CommissionCommand::sendPoll()
{
    link_.send(pollAddress_, toByteArray(encodeReadBlockRequest(0)));
    probeNextAddress();
}

void CommissionCommand::probeNextAddress()
{
    // While a unit is under way, the row after it is the next one checked.
    const std::size_t probed = stage_ == Stage::Waiting ? next_ : next_ + 1;
    // The last row has no successor to probe while its unit is under way.
    if (probed >= rows_.size()) {
        probe_.reset();
        return;
    }
    const QString ip = QString::fromStdString(rows_[probed].changes.ip->toString());
    // The factory address is polled anyway, and an address without a route could not answer, so
    // its silence would prove nothing.
    if (ip == invocation_.at || unreachableReason(ip)) {
        probe_.reset();
        return;
    }
    // The clock starts again only when the address changes. The same address keeps its start time
    // and any answer heard, while a row moved forward by takeRowOf() brings a new address and a
    // new wait.
    if (!probe_ || probe_->address != ip)
        probe_ = AddressProbe{ip, SteadyClock::now()};
    link_.send(ip, toByteArray(encodeReadBlockRequest(0)));
}

// Silence counts only after the full wait. With a wait of 2 s, an address probed for 3 s without
// an answer is free, and one probed for 1 s is not yet. One answer rules the address out for as
// long as it is being probed.
bool CommissionCommand::provenFree(const QString& address) const
{
    return probe_ && probe_->address == address && !probe_->answered && SteadyClock::now() - probe_->since >= invocation_.wait;
}

void CommissionCommand::onDatagram(const QString& source, const QByteArray& datagram)
{
    // Handled before the filter on the factory address below, which drops replies from the probed
    // address.
    if (probe_ && source == probe_->address && std::holds_alternative<BlockReply>(parseBlockReply(asBytes(datagram))))
        probe_->answered = true;
    if (source != invocation_.at)
        return;
    const auto parsed = parseBlockReply(asBytes(datagram));
    if (stage_ == Stage::Writing || stage_ == Stage::Following) {
        const auto mac = blockZeroMac(asBytes(datagram));
        // The unit's own replies are expected, and blocks without a MAC say nothing about who sent
        // them. Both sides are parsed, so the spelling of the MAC does not matter.
        if (!mac || Mac::parse(*mac) == Mac::parse(mac_.toStdString()))
            return;
        // Fallen silent, the unit has left the factory address for its
        // reboot: the one answering there now is the next unit plugged in,
        // taken once this one is done.
        if (unitAway()) {
            if (const auto* reply = std::get_if<BlockReply>(&parsed)) {
                away_.take(*reply);
                // Only the first reply sets the time; backToWaiting() measures from it how long
                // the next unit has been heard.
                if (!awayFirst_)
                    awayFirst_ = SteadyClock::now();
            }
            return;
        }
        disturbed(QString::fromStdString(*mac));
        return;
    }
    // Also reached while reading. The poll timer is stopped then, so the replies pile up and
    // checkAndWrite() can see whether a second unit joined in.
    if (const auto* reply = std::get_if<BlockReply>(&parsed))
        atFactory_.take(*reply);
}

void CommissionCommand::reportCrowd(const std::vector<std::string>& macs)
{
    QStringList crowd;
    for (const std::string& mac : macs)
        crowd.append(QString::fromStdString(mac));
    // Sorted so that the order of the replies does not make the same group look new. The message
    // appears once for a group and again only when its members change.
    crowd.sort();
    if (crowd == lastCrowd_)
        return;
    lastCrowd_ = crowd;
    progress_->erase();
    printError(QCoreApplication::translate("CommandLine", "%1 台设备同时从 %2 应答（MAC %3）：不写入，等到只剩一台")
                   .arg(crowd.size())
                   .arg(invocation_.at, crowd.join(QCoreApplication::translate("CommandLine", "、"))));
}

// Runs in every stage with the timer on, because the polls sent while a unit is written or
// rebooted are what exposes a second unit.
void CommissionCommand::poll()
{
    // What answered the last poll decides; then the next one goes out.
    const AddressIdentity heard = std::exchange(atFactory_, AddressIdentity());
    pollTimer_.setInterval(kPollInterval);  // after a shortened one
    sendPoll();
    // While a unit is written or boots, onDatagram() watches the replies.
    if (stage_ != Stage::Waiting)
        return;
    decide(heard);
}

void CommissionCommand::decide(const AddressIdentity& heard)
{
    if (heard.conflict()) {
        reportCrowd(heard.macs());
        return;
    }
    // Forgotten once the conflict is over, so the same group is reported again if it comes back.
    lastCrowd_.clear();
    if (heard.macs().size() == 1) {
        const QString mac = QString::fromStdString(heard.macs().front());
        // handled_ is tested first. A finished unit that still answers here is not given another
        // row, and an unplanned one is reported and counted once, not on every poll.
        if (!handled_.contains(mac) && takeRowOf(mac)) {
            // Put back so that a second MAC heard during the read is compared with this one and
            // shows up as a conflict.
            atFactory_ = heard;
            begin(mac);
        }
    }
}

bool CommissionCommand::takeRowOf(const QString& mac)
{
    // A next row that names no device goes to whichever unit is there.
    if (row().device.empty())
        return true;
    // The search starts at next_, so rows already used are out of reach. If rows A, B and C are
    // left and the unit belongs to C, the rotation below makes them C, A, B.
    const auto named = std::find_if(rows_.begin() + static_cast<std::ptrdiff_t>(next_), rows_.end(),
                                    [&mac](const PlanRow& r) { return sameMac(r.device, mac.toStdString()); });
    if (named == rows_.end()) {
        handled_.insert(mac);
        // Does not use up a row, but makes the final exit status kExitUnconfirmed even when every
        // row succeeds.
        ++unplanned_;
        progress_->erase();
        printError(QCoreApplication::translate("CommandLine", "MAC %1 不在计划中，没有写入").arg(mac));
        return false;
    }
    // The rows left keep their order; the unit's own comes next.
    std::rotate(rows_.begin() + static_cast<std::ptrdiff_t>(next_), named, named + 1);
    return true;
}

void CommissionCommand::begin(const QString& mac)
{
    // poll() would take away the contents of atFactory_ at each tick; with the timer stopped they
    // last until checkAndWrite() looks at them.
    pollTimer_.stop();
    stage_ = Stage::Reading;
    mac_ = mac;
    // The entry may still name the unit before, which has left.
    if (const auto said = factoryEntry_->forget()) {
        progress_->erase();
        printError(*said);
    }
    DeviceReader::Options options;
    options.offsets = QList<quint16>(kLayoutBlocks.begin(), kLayoutBlocks.end());
    options.wait = invocation_.wait;
    reader_ = std::make_unique<DeviceReader>(link_, options);
    connect(reader_.get(), &DeviceReader::finished, this, &CommissionCommand::checkAndWrite);
    QStringList addresses{invocation_.at};
    // A device already answering from the new address makes it taken;
    // unless the polls proved it free, it is read with the unit.
    const QString ip = QString::fromStdString(row().changes.ip->toString());
    // Remembered for the check after the read: this address is not read again, so the reader will
    // have nothing to say about it. An empty string means that nothing was proven.
    knownFree_ = provenFree(ip) ? ip : QString();
    if (ip != invocation_.at && knownFree_.isEmpty() && !unreachableReason(ip))
        addresses.append(ip);
    reader_->read(addresses);
}

void CommissionCommand::checkAndWrite()
{
    const auto reading = reader_->reading(invocation_.at);
    // A second unit may have answered during the read, and its blocks could be mixed into the
    // reading. The row is not used up, because next_ stays as it is.
    if (atFactory_.conflict()) {
        reportCrowd(atFactory_.macs());
        backToWaiting();
        return;
    }
    // Another device took the factory address meanwhile, or the blocks did
    // not all come: nothing is written, and the next poll decides again.
    if (!reading || !reader_->hasWanted(invocation_.at) || reading->record.mac != Mac::parse(mac_.toStdString())) {
        backToWaiting();
        return;
    }
    auto result = checkChange(invocation_.at.toStdString(), reading->record, row().changes);
    if (const auto* refusal = std::get_if<Refusal>(&result)) {
        // A refused row is used up all the same: settle() logs it and, without --keep-going, ends
        // the run.
        settle(false, rowOrigin() + QStringLiteral(": ") + QString::fromStdString(refusal->message), QStringLiteral("refused"), {});
        return;
    }
    change_ = std::get<CheckedChange>(std::move(result));
    // The check asks the function below who holds an address. No value means nobody answered, and
    // an empty string means that a device answered but its MAC is unknown, so the address still
    // counts as taken.
    const AddressCheck check{
        invocation_.at, reading->record, change_->plan.parameters,
        [this](const QString& address) -> std::optional<std::string> {
            if (address == knownFree_)
                return std::nullopt;
            const auto heard = reader_->reading(address);
            if (!heard)
                return std::nullopt;
            return heard->record.mac ? heard->record.mac->toString() : std::string();
        },
        columnOf, invocation_.force};
    if (const auto refusal = checkAddressWrite(check)) {
        settle(false, rowOrigin() + QStringLiteral(": ") + QString::fromStdString(refusal->message), QStringLiteral("refused"), {});
        return;
    }

    // Set before the timer restarts, so that poll() no longer decides anything and onDatagram()
    // watches for foreign MACs.
    stage_ = Stage::Writing;
    // Given the record just read, so the fields to be written are worked out against what the unit
    // holds now.
    pipeline_ = std::make_unique<DevicePipeline>(link_, invocation_.at, mac_, *change_,
                                                 writtenFields(&reading->record, change_->plan.parameters));
    pipeline_->writing();
    pollTimer_.start();
    // Made after the pipeline: the pipeline sees each read-back first.
    writer_ = std::make_unique<VerifiedWriter>(link_);
    connect(writer_.get(), &VerifiedWriter::finished, this,
            [this](quint64, const QString&, const WriteVerdict& verdict) { written(verdict); });
    // Started last: the verdict handler and the pipeline are in place before the first datagram
    // goes out.
    writer_->start(invocation_.at, change_->plan.parameters);
}

void CommissionCommand::written(const WriteVerdict& verdict)
{
    const DevicePipeline::Outcome outcome = pipeline_->written(verdict, changes_);
    // Asked before the plain failure: a write stopped by disturbed() fails as well, but the log
    // should name the other device as the cause.
    if (!pipeline_->otherMac().isEmpty()) {
        settle(false, outcome.line, QStringLiteral("conflict:") + pipeline_->otherMac(), {});
        return;
    }
    if (!outcome.ok) {
        // The outcome may span two lines, while a failure is printed as a single one.
        settle(false, QString(outcome.line).replace(QLatin1Char('\n'), QCoreApplication::translate("CommandLine", "：")),
               QStringLiteral("unconfirmed"), {});
        return;
    }
    // Interrupted: the unit holds the plan's values, verified, and is not rebooted.
    if (interrupted_) {
        // Without a reboot the unit still answers at the factory address, so that address goes
        // into the log instead of the planned one.
        settle(false, QCoreApplication::translate("CommandLine", "%1  已写入并核对（MAC %2），已中断，没有重启").arg(invocation_.at, mac_),
               QStringLiteral("written-not-rebooted"), invocation_.at);
        return;
    }
    stage_ = Stage::Following;
    // Found within a tenth of a second of coming back: the next unit waits on it.
    const RebootFollower::Timing timing = commissionFollowTiming(invocation_, QString::fromStdString(row().changes.ip->toString()), kFollowPoll);
    follower_ = std::make_unique<RebootFollower>(link_, timing);
    // Connected to the change record before the reboot is sent, so the outcome of following is
    // recorded with the write.
    follower_->recordTo(&changes_);
    connect(follower_.get(), &RebootFollower::finished, this,
            [this](quint64, const QString&, const RebootVerdict& verdict) { followed(verdict); });
    pipeline_->reboot(*follower_);
}

void CommissionCommand::followed(const RebootVerdict& verdict)
{
    const DevicePipeline::Outcome outcome = pipeline_->followed(verdict, invocation_.reboot.wait);
    // A foreign MAC matters only when following failed; a unit that was found and verified counts
    // as done.
    if (!pipeline_->otherMac().isEmpty() && !outcome.ok) {
        settle(false, outcome.line, QStringLiteral("conflict:") + pipeline_->otherMac(), outcome.seenAt);
        return;
    }
    settle(outcome.ok, outcome.line, rebootResultWord(verdict), outcome.seenAt);
}

// Called when a MAC other than the current unit's answers at the factory address. A write is
// stopped and its verdict reports the conflict; a unit being followed is settled as failed at
// once.
void CommissionCommand::disturbed(const QString& otherMac)
{
    if (stage_ == Stage::Writing) {
        // The pipeline names both once the stopped write's verdict comes.
        if (pipeline_->otherMac().isEmpty())
            QMetaObject::invokeMethod(this, [this] { if (writer_) writer_->stop(invocation_.at); }, Qt::QueuedConnection);
        return;
    }
    if (stage_ != Stage::Following)
        return;
    settle(false,
           QCoreApplication::translate("CommandLine", "另一台设备 %1 在 %2 应答，MAC %3 重启时被停下：两台设备不能同时接入")
               .arg(otherMac, invocation_.at, mac_),
           QStringLiteral("conflict:") + otherMac, {});
}

// The one place where a unit ends, whether it succeeded, failed or was refused. The log entry is
// made first, since it needs row() and change_, and only then does next_ move on.
void CommissionCommand::settle(bool ok, const QString& line, const QString& result, const QString& answersAt)
{
    progress_->erase();
    if (ok)
        printOut((line + QLatin1Char('\n')).toUtf8());
    else
        printError(line);
    // An empty answersAt means the unit was not seen anywhere in particular, so the planned
    // address is logged.
    const QString ip = answersAt.isEmpty() ? QString::fromStdString(row().changes.ip->toString()) : answersAt;
    // Once the change was checked, the ID comes from the complete parameters, which include a
    // value the unit kept. Before that, only the plan's row can supply one.
    const QString deviceId = change_ ? QString::fromStdString(change_->plan.parameters.deviceId.value_or(""))
                                     : QString::fromStdString(row().changes.deviceId.value_or(""));
    appendLog(mac_, ip, deviceId, result);
    // Failed units are included, so one that stays plugged in does not use up the next row.
    handled_.insert(mac_);
    stage_ = Stage::Waiting;
    change_.reset();
    ++next_;
    if (ok)
        ++confirmed_;
    else
        ++failures_;
    // Comes before the other endings, so an interrupted run exits with the interrupt status even
    // if this was the last row or a failure.
    if (interrupted_) {
        endInterrupted();
        return;
    }
    if (!ok && !invocation_.keepGoing) {
        printError(QCoreApplication::translate("CommandLine", "有设备失败，停止（继续下一行请加 --keep-going）；计划还剩 %1 行").arg(rows_.size() - next_));
        end(kExitUnconfirmed);
        return;
    }
    // Every row is used up. Failures passed over with --keep-going and units outside the plan both
    // turn the status into kExitUnconfirmed.
    if (next_ == rows_.size()) {
        end(failures_ > 0 || unplanned_ > 0 ? kExitUnconfirmed : kExitDone);
        return;
    }
    // The objects of this device may be inside their own signals; nothing
    // more of theirs is wanted.
    for (QObject* done : std::initializer_list<QObject*>{reader_.get(), writer_.get(), follower_.get(), pipeline_.get()})
        if (done)
            done->disconnect(this);
    // Released and deleted later, not reset: settle() may have been called from a signal of this
    // very object, which must survive until that signal returns.
    if (reader_)
        reader_.release()->deleteLater();
    if (writer_)
        writer_.release()->deleteLater();
    if (follower_)
        follower_.release()->deleteLater();
    if (pipeline_)
        pipeline_.release()->deleteLater();
    backToWaiting();
}

void CommissionCommand::appendLog(const QString& mac, const QString& ip, const QString& deviceId, const QString& result)
{
    appendCommissionLog(log_, mac, ip, deviceId, result);
}

// What happens depends on the stage. A write goes on to its verdict, a followed unit is settled
// without waiting for it, and while waiting or reading nothing has been written, so the run ends
// at once.
void CommissionCommand::interrupt()
{
    if (ended_)
        return;
    progress_->erase();
    // A unit being written is finished and verified first: half a write
    // would leave it with part of the plan's row.
    if (stage_ == Stage::Writing) {
        // Only the flag is set here. written() sees it and skips the reboot, and settle() then
        // ends the run.
        if (!std::exchange(interrupted_, true))
            printError(QCoreApplication::translate("CommandLine", "已中断：正在写入的设备 %1 会写完、核对并记入日志（再按一次 Ctrl-C 立即退出）").arg(mac_));
        return;
    }
    if (stage_ == Stage::Following) {
        // Set before settle(), which would otherwise go on with the next row or end with the
        // status of a failure.
        interrupted_ = true;
        settle(false, QCoreApplication::translate("CommandLine", "已中断：MAC %1 已写入并核对，已发送重启命令，没有等它应答").arg(mac_),
               QStringLiteral("rebooted-not-followed"), {});
        return;
    }
    printError(QCoreApplication::translate("CommandLine", "已中断"));
    endInterrupted();
}

// The unit just settled is already out of the remaining rows: with 10 rows, 3 confirmed and 1
// failed, 6 are left.
void CommissionCommand::endInterrupted()
{
    printError(QCoreApplication::translate("CommandLine", "已完成 %1 台，失败 %2 台，计划还剩 %3 行；日志 %4")
                   .arg(confirmed_)
                   .arg(failures_)
                   .arg(rows_.size() - next_)
                   .arg(log_.fileName()));
    end(kExitInterrupted);
}

void CommissionCommand::end(int status)
{
    // Lets done go out once, even if an interrupt and the end of a unit both lead here.
    if (std::exchange(ended_, true))
        return;
    pollTimer_.stop();
    // There is no progress line when the run ends before start() has made one.
    if (progress_)
        progress_->stop();
    log_.close();
    emit done(status);
}

// Called by the progress line whenever it redraws. The waiting text does not touch row(), because
// after the last unit next_ equals the number of rows and there is no current row.
QString CommissionCommand::progressText() const
{
    const qsizetype left = static_cast<qsizetype>(rows_.size() - next_);
    switch (stage_) {
    case Stage::Waiting:
        return QCoreApplication::translate("CommandLine", "等待 %1 上的新设备（还剩 %2 行，已完成 %3 台）").arg(invocation_.at).arg(left).arg(confirmed_);
    case Stage::Reading:
        return QCoreApplication::translate("CommandLine", "读取 %1（MAC %2），还剩 %3 行").arg(invocation_.at, mac_).arg(left);
    case Stage::Writing:
        return QCoreApplication::translate("CommandLine", "写入 %1（MAC %2）→ %3，还剩 %4 行")
            .arg(invocation_.at, mac_, QString::fromStdString(row().changes.ip->toString()))
            .arg(left);
    case Stage::Following:
        return QCoreApplication::translate("CommandLine", "已重启 MAC %1，等它在 %2 应答，还剩 %3 行")
            .arg(mac_, QString::fromStdString(row().changes.ip->toString()))
            .arg(left);
    }
    return {};
}

} // namespace korvane
