/*
 * Sets up several devices that all answer at one factory address, each with its own row of the
 * plan. Broadcasts collect their MACs, each MAC is matched to a row, and the units are then read,
 * checked, written and rebooted side by side. A unicast to the shared address goes to the unit
 * whose MAC the neighbour entry holds, so PinTurns changes that entry between datagrams. stage_
 * moves the whole run forward and each unit's step tracks that unit; handlers check them before
 * acting. Every ending goes through end(), which removes the entry and closes the log.
 */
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
// A rebooted unit is found within a quarter second of coming back.
constexpr std::chrono::milliseconds kBoxFollowPoll{250};
// A unit's waits for replies run from its send, and the send waits its
// turn: behind one turn of every other unit (a reply, a few milliseconds on
// a switch) and a couple of holds of replies lost on the way.
constexpr std::chrono::milliseconds kTurnAllowance{25};
constexpr int kLostHolds = 2;

// Names a field by its plan column, so that a refusal points at the cell to correct.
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

// The address the unit is to have after its reboot. The row must give an IP, since the optional is
// read without a check.
QString BoxCommission::rowIp(const Unit& unit) const
{
    return QString::fromStdString(rowOf(unit).changes.ip->toString());
}

void BoxCommission::start()
{
    progress_ = std::make_unique<ProgressLine>([this] { return progressText(); });
    progress_->start();
    pin_ = std::make_unique<NeighbourPin>(invocation_.at);
    // Nothing has been sent yet, so a pin that cannot be prepared ends the run with no device
    // touched.
    if (const auto failure = pin_->prepare()) {
        progress_->erase();
        printError(*failure);
        end(kExitNoNetwork);
        return;
    }
    connect(&link_, &DeviceLink::datagramReceived, this, &BoxCommission::onDatagram);
    pollAddress_ = commissionPollAddress(invocation_.at);
    printError(QCoreApplication::translate("CommandLine", "收集 %1 上所有设备的 MAC（广播 %2 秒），计划 %3 行；日志 %4")
                   .arg(invocation_.at)
                   .arg(kCollectWindow.count() / 1000.0)
                   .arg(rows_.size())
                   .arg(log_.fileName()));
    // The first broadcast goes out at once below and the timer sends the others, so each of the
    // four is followed by a quarter of the window to answer in.
    collectTimer_.setInterval(kCollectWindow / kCollectPolls);
    connect(&collectTimer_, &QTimer::timeout, this, &BoxCommission::collect);
    collectTimer_.start();
    link_.send(pollAddress_, toByteArray(encodeReadBlockRequest(0)));
}

void BoxCommission::onDatagram(const QString& source, const QByteArray& datagram)
{
    // The connection outlives the collection, and later replies from the same address belong to
    // the units' own readers and writers, so the stage is tested as well as the source.
    if (stage_ != Stage::Collecting || source != invocation_.at)
        return;
    const auto parsed = parseBlockReply(asBytes(datagram));
    if (const auto* reply = std::get_if<BlockReply>(&parsed))
        heard_.take(*reply);
}

void BoxCommission::collect()
{
    // Ticks 1 to 3 broadcast again, which makes four with the one from start(). Tick 4 sends
    // nothing and closes the window.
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
    // Both lists are empty only when no MAC was heard. Units without a row still count as an
    // answer and are reported below.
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
    // Units with a row and units without one were gathered separately; sorting makes one list of
    // them.
    all.sort();
    printError(QCoreApplication::translate("CommandLine", "%1 上有 %2 台设备：%3").arg(invocation_.at).arg(all.size()).arg(joined(all)));
    // The first row decides for the whole plan, so this relies on rows either all naming a device
    // or none doing so.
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
        // A unit without a row and a row without a unit weigh the same: either one keeps the final
        // status from being kExitDone, even if every write succeeds.
        ++unmatched_;
    }
    // units_ gets its final size here. Later callbacks find their unit by its index, so nothing
    // may be inserted, removed or reordered afterwards.
    units_.reserve(box.units.size());
    for (const BoxRows::Unit& unit : box.units) {
        Unit& u = units_.emplace_back();
        u.mac = QString::fromStdString(unit.mac);
        u.row = unit.row;
    }
    // Only units without a row were heard. Going straight to Following lets finishIfDone() end the
    // run, with an unconfirmed status because unmatched_ is above zero.
    if (units_.empty()) {
        stage_ = Stage::Following;
        finishIfDone();
        return;
    }

    // Said once here: the entry changes before every datagram to the address.
    turns_ = std::make_unique<PinTurns>(link_, invocation_.at, [this](const QString& mac) { return pin_->pin(mac, false); });
    // checkAll() looks at this flag, so a pin that failed during the reads keeps every unit from
    // being written.
    connect(turns_.get(), &PinTurns::pinFailed, this, [this] { stopped_ = true; });
    printError(QCoreApplication::translate("CommandLine", "同时设置 %1 台设备：网卡 %2 上 %3 的邻居表项在每个发往它的数据报之前固定到收件设备的 MAC")
                   .arg(units_.size())
                   .arg(pin_->adapterName(), invocation_.at));
    stage_ = Stage::Reading;
    // Whether a device already answers from a new address is asked of all
    // the rows' addresses at once, while the units are read.
    QStringList addresses;
    for (const Unit& u : units_) {
        const QString ip = rowIp(u);
        // The factory address is left out because the units themselves answer there, and an
        // address this machine cannot reach would only cost the wait.
        if (ip != invocation_.at && !unreachableReason(ip))
            addresses.append(ip);
    }
    taken_ = std::make_unique<DeviceReader>(link_, settingsBlockOnce(invocation_.wait));
    connect(taken_.get(), &DeviceReader::finished, this, [this] {
        takenPending_ = false;
        readDone();
    });
    // Set before any reader starts, so that units that finish early cannot take readDone() past
    // the question about the new addresses.
    takenPending_ = !addresses.isEmpty();
    DeviceReader::Options options;
    options.offsets = QList<quint16>(kLayoutBlocks.begin(), kLayoutBlocks.end());
    options.wait = invocation_.wait + behindTurns();
    // All readers are made before the first one is started: readDone() looks at every unit's
    // reader, and a missing one would be dereferenced.
    for (Unit& u : units_) {
        u.link = &turns_->unitLink(u.mac);
        // All units answer from the same source address, so each needs a reader on its own link; a
        // shared one could not keep their readings apart.
        u.reader = std::make_unique<DeviceReader>(*u.link, options);
        connect(u.reader.get(), &DeviceReader::finished, this, &BoxCommission::readDone);
    }
    for (Unit& u : units_)
        u.reader->read({invocation_.at});
    if (!addresses.isEmpty())
        taken_->read(addresses);
}

void BoxCommission::readDone()
{
    if (stage_ != Stage::Reading)
        return;
    // Each reader's end arrives here, and so does the end of the address query. Only the last of
    // them gets past this line.
    if (takenPending_ || std::any_of(units_.begin(), units_.end(), [](const Unit& u) { return !u.reader->isFinished(); }))
        return;
    for (Unit& u : units_)
        u.step = Step::Read;
    checkAll();
}

void BoxCommission::checkAll()
{
    // Every unit is checked before any is written: a plan that fails for one
    // unit of the box is stopped before it reaches the others.
    std::vector<std::optional<CheckedChange>> changes(units_.size());
    // The pair holds the log word first and the printed line second, while settle() takes them the
    // other way round.
    for (std::size_t i = 0; i < units_.size(); ++i) {
        if (const auto failure = check(units_[i], changes[i]))
            settle(units_[i], false, failure->second, failure->first, {});
    }
    // If one of five units is refused, the other four stay at Step::Read and are later counted as
    // not written. With --keep-going those four are written.
    if (failures_ > 0 && !invocation_.keepGoing)
        stopped_ = true;
    if (stopped_) {
        if (count(Step::Read) > 0)
            printError(QCoreApplication::translate("CommandLine", "有设备失败，其余设备不再写入（继续写入请加 --keep-going）"));
        // No unit is rebooting at this point, so this also finishes the run.
        endPins();
        return;
    }
    stage_ = Stage::Writing;
    for (std::size_t i = 0; i < units_.size(); ++i)
        if (changes[i])
            write(units_[i], std::move(*changes[i]));
    // With --keep-going every unit may have been refused. No writer would then report back, and
    // this call is what ends the run.
    endPinsIfQuiet();
}

// Returns the log word and the line to print, or nothing when the unit may be written. change
// holds a value only in that second case, and checkAll() writes exactly the units whose change is
// set.
std::optional<std::pair<QString, QString>> BoxCommission::check(Unit& unit, std::optional<CheckedChange>& change)
{
    const auto reading = unit.reader->reading(invocation_.at);
    const QString origin = planRowOrigin(invocation_, rowOf(unit));
    // A partial reading is refused as well, because the change is worked out against the values
    // the device holds now.
    if (!reading || !unit.reader->hasWanted(invocation_.at))
        return std::pair{QStringLiteral("unread"),
                         QCoreApplication::translate("CommandLine", "%1  MAC %2 没有完整应答，没有写入").arg(invocation_.at, unit.mac)};
    // The pin decides who hears a unicast; the unit's own MAC proves it did.
    if (reading->record.mac != Mac::parse(unit.mac.toStdString())) {
        const QString other = reading->record.mac ? QString::fromStdString(reading->record.mac->toString()) : QString();
        return std::pair{QStringLiteral("conflict:") + other,
                         QCoreApplication::translate("CommandLine", "%1 应答的是另一台设备：MAC %2，不是 %3，没有写入")
                             .arg(invocation_.at, other, unit.mac)};
    }
    auto result = checkChange(invocation_.at.toStdString(), reading->record, rowOf(unit).changes);
    if (const auto* refusal = std::get_if<Refusal>(&result))
        return std::pair{QStringLiteral("refused"), origin + QStringLiteral(": ") + QString::fromStdString(refusal->message)};
    change = std::get<CheckedChange>(std::move(result));
    DeviceReader* own = unit.reader.get();
    // The check keeps references to the reading and to the planned parameters, so both must stay
    // in place until checkAddressWrite() returns.
    const AddressCheck addressCheck{
        invocation_.at, reading->record, change->plan.parameters,
        [this, own](const QString& address) -> std::optional<std::string> {
            const auto heard = address == invocation_.at ? own->reading(address) : taken_->reading(address);
            if (!heard)
                return std::nullopt;
            // An empty string means that someone answered without giving a MAC, which still counts
            // as a taken address. No value means that nobody answered.
            return heard->record.mac ? heard->record.mac->toString() : std::string();
        },
        columnOf, invocation_.force};
    if (const auto refusal = checkAddressWrite(addressCheck)) {
        // Without the reset, checkAll() would still write this refused unit under --keep-going.
        change.reset();
        return std::pair{QStringLiteral("refused"), origin + QStringLiteral(": ") + QString::fromStdString(refusal->message)};
    }
    return std::nullopt;
}

void BoxCommission::write(Unit& unit, CheckedChange change)
{
    const auto reading = unit.reader->reading(invocation_.at);
    unit.step = Step::Writing;
    // Copied first, because change is moved into the pipeline while the writer below still needs
    // its parameters.
    const Settings parameters = change.plan.parameters;
    unit.pipeline = std::make_unique<DevicePipeline>(*unit.link, invocation_.at, unit.mac, std::move(change),
                                                     writtenFields(&reading->record, parameters));
    unit.pipeline->writing();
    // Made after the pipeline: the pipeline sees each read-back first.
    VerificationTiming timing;
    // The writer's wait starts when it sends, but the datagram may stand behind the other units'
    // turns. Without the extra time a queued request would look like a lost reply.
    timing.replyWait += behindTurns();
    unit.writer = std::make_unique<VerifiedWriter>(*unit.link, timing);
    VerifiedWriter* writer = unit.writer.get();
    connect(unit.pipeline.get(), &DevicePipeline::otherDeviceHeard, this, [this, writer](const QString& address) {
        // Queued, so the writer is stopped only after the delivery of the current datagram has
        // returned, not in the middle of it.
        if (address == invocation_.at)
            QMetaObject::invokeMethod(this, [this, writer] { writer->stop(invocation_.at); }, Qt::QueuedConnection);
    });
    // unit must be an element of units_, not a copy, or the subtraction gives no valid index.
    const std::size_t index = std::size_t(&unit - units_.data());
    connect(writer, &VerifiedWriter::finished, this,
            [this, index](quint64, const QString&, const WriteVerdict& verdict) { written(units_[index], verdict); });
    writer->start(invocation_.at, parameters);
}

void BoxCommission::written(Unit& unit, const WriteVerdict& verdict)
{
    // Drops a verdict for a unit that has already moved on, so it is neither settled nor rebooted
    // twice.
    if (unit.step != Step::Writing)
        return;
    const DevicePipeline::Outcome outcome = unit.pipeline->written(verdict, changes_);
    // Another device's MAC outranks the verdict: even a write that verified is not followed by a
    // reboot once a second device was heard.
    if (!unit.pipeline->otherMac().isEmpty())
        settle(unit, false, outcome.line, QStringLiteral("conflict:") + unit.pipeline->otherMac(), {});
    else if (!outcome.ok)
        settle(unit, false, QString(outcome.line).replace(QLatin1Char('\n'), QCoreApplication::translate("CommandLine", "：")),
               QStringLiteral("unconfirmed"), {});
    // Interrupted: the unit holds the plan's values, verified, and is not rebooted.
    else if (interrupted_)
        settle(unit, false, QCoreApplication::translate("CommandLine", "%1  已写入并核对（MAC %2），已中断，没有重启").arg(invocation_.at, unit.mac),
               QStringLiteral("written-not-rebooted"), invocation_.at);
    else
        reboot(unit);
    // This may have been the last unit being written, and if none is left waiting at the factory
    // address the entry can go.
    endPinsIfQuiet();
}

void BoxCommission::reboot(Unit& unit)
{
    unit.step = Step::Rebooting;
    RebootFollower::Timing timing = commissionFollowTiming(invocation_, rowIp(unit), kBoxFollowPoll);
    // Its polls at the factory address may wait a hold for their turn.
    timing.pace.silence += PinTurns::kHold;
    unit.follower = std::make_unique<RebootFollower>(*unit.link, timing);
    // Every unit still at the factory address would answer a broadcast there.
    unit.follower->searchByBroadcast(turns_->ended());
    unit.follower->recordTo(&changes_);
    const std::size_t index = std::size_t(&unit - units_.data());
    // A unit falling silent has left the factory address, so each time it is asked again whether
    // the pin is still needed.
    connect(unit.follower.get(), &RebootFollower::wentSilent, this, &BoxCommission::endPinsIfQuiet);
    connect(unit.follower.get(), &RebootFollower::finished, this,
            [this, index](quint64, const QString&, const RebootVerdict& verdict) { followed(units_[index], verdict); });
    // The signals are connected before the reboot starts. The id kept here is what
    // endPinsIfQuiet() asks the follower about.
    unit.followId = unit.pipeline->reboot(*unit.follower);
}

void BoxCommission::followed(Unit& unit, const RebootVerdict& verdict)
{
    // An interrupt settles units that are still rebooting, and a verdict that arrives after that
    // must not count them again.
    if (stage_ == Stage::Ended || unit.step != Step::Rebooting)
        return;
    const DevicePipeline::Outcome outcome = unit.pipeline->followed(verdict, invocation_.reboot.wait);
    settle(unit, outcome.ok, outcome.line, rebootResultWord(verdict), outcome.seenAt);
    // While writing, this can end the pins and with them the whole run, and the next call then
    // returns at once. Once following, this does nothing and the next call decides.
    endPinsIfQuiet();
    finishIfDone();
}

// Closes a unit's account: one printed line, one log entry and one count, either confirmed or
// failed. It does not test the step itself, so callers must not settle a unit twice.
void BoxCommission::settle(Unit& unit, bool ok, const QString& line, const QString& result, const QString& answersAt)
{
    progress_->erase();
    if (ok)
        printOut((line + QLatin1Char('\n')).toUtf8());
    else
        printError(line);
    unit.step = Step::Settled;
    // Where the unit was last known to answer goes into the log; without that, the planned address
    // does. A unit written but not rebooted is therefore logged at the factory address.
    const QString ip = answersAt.isEmpty() ? rowIp(unit) : answersAt;
    // A unit refused before its write has no pipeline, so its device ID comes from the plan row.
    const QString deviceId = unit.pipeline ? QString::fromStdString(unit.pipeline->parameters().deviceId.value_or(""))
                                           : QString::fromStdString(rowOf(unit).changes.deviceId.value_or(""));
    appendCommissionLog(log_, unit.mac, ip, deviceId, result);
    if (ok)
        ++confirmed_;
    else
        ++failures_;
}

// Extra time for a reply that has to queue. With 8 units it is 8 x 25 = 200 ms plus two holds.
// units_ must be filled first, or the share for the turns is zero.
std::chrono::milliseconds BoxCommission::behindTurns() const
{
    return kTurnAllowance * qsizetype(units_.size()) + PinTurns::kHold * kLostHolds;
}

qsizetype BoxCommission::count(Step step) const
{
    return std::count_if(units_.begin(), units_.end(), [step](const Unit& u) { return u.step == step; });
}

void BoxCommission::endPinsIfQuiet()
{
    // A unit being written needs the entry for every datagram, so the pins stay until the last
    // write has its verdict.
    if (stage_ != Stage::Writing || count(Step::Writing) > 0)
        return;
    // The pin stays while a rebooted unit may still answer at the factory
    // address: its follower asks there until it falls silent.
    if (!interrupted_
        && std::any_of(units_.begin(), units_.end(),
                       [](const Unit& u) { return u.step == Step::Rebooting && !u.follower->fellSilent(*u.followId); }))
        return;
    endPins();
}

void BoxCommission::endPins()
{
    // Set first, so that a later endPinsIfQuiet() returns at its stage test and does not end the
    // pins again.
    stage_ = Stage::Following;
    // There are no turns yet when the run is interrupted while collecting. Otherwise they end
    // before the entry is removed, since a running turn would pin it again.
    if (turns_)
        turns_->end();
    pin_->remove();
    // Followers started during the turns were kept from broadcasting; now that the turns are over
    // they may search that way too.
    for (Unit& u : units_)
        if (u.follower)
            u.follower->searchByBroadcast(true);
    finishIfDone();
}

void BoxCommission::finishIfDone()
{
    if (stage_ != Stage::Following)
        return;
    if (interrupted_) {
        // These units are not waited for. They count as failures because nobody saw them at their
        // new address, although their values were verified.
        for (Unit& u : units_)
            if (u.step == Step::Rebooting)
                settle(u, false, QCoreApplication::translate("CommandLine", "已中断：MAC %1 已写入并核对，已发送重启命令，没有等它应答").arg(u.mac),
                       QStringLiteral("rebooted-not-followed"), {});
        endInterrupted();
        return;
    }
    if (count(Step::Rebooting) > 0)
        return;
    // Units that were never written: checked but held back, or not yet read completely.
    const qsizetype untouched = count(Step::Read) + count(Step::Reading);
    if (untouched > 0)
        printError(QCoreApplication::translate("CommandLine", "已完成 %1 台，失败 %2 台，没有写入 %3 台；日志 %4")
                       .arg(confirmed_)
                       .arg(failures_)
                       .arg(untouched)
                       .arg(log_.fileName()));
    // kExitDone needs all three to be zero. Nine confirmed units and one row that no device used
    // still give kExitUnconfirmed.
    end(failures_ > 0 || unmatched_ > 0 || untouched > 0 ? kExitUnconfirmed : kExitDone);
}

void BoxCommission::interrupt()
{
    if (stage_ == Stage::Ended)
        return;
    progress_->erase();
    // The units being written are finished and verified first: half a write
    // would leave a unit with part of the plan's row.
    if (stage_ == Stage::Writing && count(Step::Writing) > 0) {
        // The message appears once, however often this is called. The run ends later: written()
        // settles each unit without a reboot, and the last one leads through endPins() to
        // endInterrupted().
        if (!std::exchange(interrupted_, true)) {
            QStringList writing;
            for (const Unit& u : units_)
                if (u.step == Step::Writing)
                    writing.append(u.mac);
            printError(QCoreApplication::translate("CommandLine", "已中断：正在写入的 %1 台设备（%2）会写完、核对并记入日志，不重启（再按一次 Ctrl-C 立即退出）")
                           .arg(writing.size())
                           .arg(joined(writing)));
            // A second Ctrl-C removes the entry as the program ends; only a
            // program killed outright leaves it behind.
            printError(QCoreApplication::translate("CommandLine", "程序被强行结束（kill -9）时固定的邻居表项会留下，删除：%1").arg(pin_->removalCommand()));
        }
        return;
    }
    // Must be set before endPins(), whose finishIfDone() would otherwise wait for the units still
    // rebooting.
    interrupted_ = true;
    collectTimer_.stop();
    // Readers still at work may finish later; cut off here, they can no longer reach readDone().
    for (Unit& u : units_)
        if (u.reader)
            u.reader->disconnect(this);
    if (taken_)
        taken_->disconnect(this);
    printError(QCoreApplication::translate("CommandLine", "已中断"));
    // The pin exists from start() on. Before that there is nothing to take down and no count to
    // report.
    if (pin_)
        endPins();
    else
        end(kExitInterrupted);
}

void BoxCommission::endInterrupted()
{
    // Settled units count whether confirmed or failed: a plan of 10 rows with 4 settled units
    // leaves 6. Rows that no unit used are among those left.
    const auto settled = count(Step::Settled);
    printError(QCoreApplication::translate("CommandLine", "已完成 %1 台，失败 %2 台，计划还剩 %3 行；日志 %4")
                   .arg(confirmed_)
                   .arg(failures_)
                   .arg(static_cast<qsizetype>(rows_.size()) - settled)
                   .arg(log_.fileName()));
    end(kExitInterrupted);
}

// The single way out, reached from any stage, which is why each helper is tested before use. The
// exchange lets only the first call through, so done is emitted once, and last, after the entry is
// removed and the log closed.
void BoxCommission::end(int status)
{
    if (std::exchange(stage_, Stage::Ended) == Stage::Ended)
        return;
    collectTimer_.stop();
    if (progress_)
        progress_->stop();
    if (turns_)
        turns_->end();
    if (pin_)
        pin_->remove();
    log_.close();
    emit done(status);
}

// ProgressLine calls this for its text, so it is worked out anew from the stage and the units'
// steps. After the end it is empty.
QString BoxCommission::progressText() const
{
    switch (stage_) {
    case Stage::Collecting:
        return QCoreApplication::translate("CommandLine", "收集 %1 上的设备（已听到 %2 台）").arg(invocation_.at).arg(heard_.macs().size());
    case Stage::Reading:
        return QCoreApplication::translate("CommandLine", "读取 %1 台设备").arg(units_.size());
    case Stage::Writing:
        return QCoreApplication::translate("CommandLine", "%1 台在写入，%2 台在重启，已完成 %3 台")
            .arg(count(Step::Writing))
            .arg(count(Step::Rebooting))
            .arg(confirmed_);
    case Stage::Following:
        return QCoreApplication::translate("CommandLine", "等 %1 台设备在新地址应答，已完成 %2 台").arg(count(Step::Rebooting)).arg(confirmed_);
    case Stage::Ended:
        break;
    }
    return {};
}

} // namespace korvane
